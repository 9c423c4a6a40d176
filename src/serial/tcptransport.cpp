// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcptransport.h"

#include "clock.h"
#include "core/mbap.h"

#include <algorithm>

namespace serial {

namespace {

// The longest MBAP frame: header and the longest PDU.
constexpr qsizetype kShownDropMax = core::kMbapHeaderSize + core::kMaxPduSize;

// Left untranslated, as the system's texts beside them are: scripts read
// them on the command line's standard error.
QString reasonOf(QAbstractSocket::SocketError error, const QString& text) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("the far end closed the connection");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("host not found");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("no answer to the connection");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("network unreachable (%1)").arg(text);
    default:
        return text;
    }
}

} // namespace

TcpTransport::TcpTransport(LineUrl url, QObject* parent)
    : Transport(parent), m_url(std::move(url)) {
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        // Turns off Nagle's algorithm, which could hold a short request back while earlier data is
        // unacknowledged.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit opened();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpTransport::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpTransport::onError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpTransport::onDisconnected);
    // Qt's own buffer holds no more than a second's bytes; past it the
    // connection waits.
    m_socket.setReadBufferSize(kMostBytesPerSecond);
    m_paceTimer.setSingleShot(true);
    connect(&m_paceTimer, &QTimer::timeout, this, &TcpTransport::onReadyRead);
    m_paced.start();
}

TcpTransport::~TcpTransport() {
    // Going through close() keeps the socket's last signals from being reported as a loss while
    // the object is being destroyed.
    close();
}

QString TcpTransport::name() const {
    // An IPv6 address has colons of its own, so it is bracketed: ::1 with port 502 gives
    // [::1]:502.
    const QString host = m_url.host.contains(u':') ? u'[' + m_url.host + u']' : m_url.host;
    return QStringLiteral("%1:%2").arg(host).arg(m_url.port);
}

bool TcpTransport::isOpen() const {
    return m_socket.state() == QAbstractSocket::ConnectedState && !m_closing;
}

bool TcpTransport::isOpening() const {
    const auto s = m_socket.state();
    return !m_closing &&
           (s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState);
}

bool TcpTransport::open(int waitMs) {
    if (isOpen() || isOpening())
        return true;
    // A reason left from the last failure has to go first: onError() and onDisconnected() stay
    // silent while m_error is set, and would swallow the next loss.
    m_error.clear();
    m_mbap.clear();
    m_outstanding.reset();
    m_socket.connectToHost(m_url.host, m_url.port);
    if (waitMs <= 0)
        return true;
    // An empty m_error means that neither handler has reported this failure yet, so lost() is
    // emitted once for it, not twice.
    if (!m_socket.waitForConnected(waitMs) && m_error.isEmpty())
        fail(reasonOf(m_socket.error(), m_socket.errorString()));
    return isOpen();
}

void TcpTransport::close() {
    // abort() can emit disconnected() before it returns; the flag tells the handlers that this end
    // is intended.
    m_closing = true;
    m_socket.abort();
    m_closing = false;
    m_mbap.clear();
    m_paceTimer.stop();
    m_outstanding.reset();
}

void TcpTransport::fail(const QString& reason) {
    // The reason is stored before closing and lost() is emitted last, so whoever hears it finds
    // the transport closed and errorString() filled in.
    m_error = QStringLiteral("%1: %2").arg(name(), reason);
    close();
    emit lost(m_error);
}

void TcpTransport::onError(QAbstractSocket::SocketError error) {
    if (m_closing || !m_error.isEmpty())
        return;
    fail(reasonOf(error, m_socket.errorString()));
}

void TcpTransport::onDisconnected() {
    // A close by the far end can raise both an error and a disconnect. The first one handled sets
    // m_error, and the second stops here.
    if (m_closing || !m_error.isEmpty())
        return;
    fail(reasonOf(QAbstractSocket::RemoteHostClosedError, {}));
}

void TcpTransport::drop(QByteArrayView bytes, core::Dropped reason, qint64 atUs) {
    // At most the longest frame is shown: a flood's whole buffer would say
    // no more.
    emit dropped(bytes.first(std::min<qsizetype>(bytes.size(), kShownDropMax)).toByteArray(),
                 reason, atUs);
}

void TcpTransport::dropLeftover() {
    // Takes both the partial frame in m_mbap and the bytes still in the socket. This read is not
    // charged to the allowance, and however much is found counts as one leftover.
    const QByteArray held = std::exchange(m_mbap, {}) + m_socket.readAll();
    if (held.isEmpty())
        return;
    ++m_leftovers;
    drop(held, core::Dropped::Leftover, monotonicUs());
}

bool TcpTransport::write(const QByteArray& rtu) {
    if (!isOpen())
        return false;
    dropLeftover();
    QByteArray bytes = rtu;
    if (m_url.framing == LineUrl::Framing::Mbap) {
        // The first request carries id 1, and after 65535 the 16-bit counter goes on with 0. A
        // frame that cannot be converted uses up an id but leaves m_outstanding as it was.
        std::optional<QByteArray> mbap = core::mbapFromRtu(rtu, ++m_transaction);
        if (!mbap)
            return false;
        m_outstanding = m_transaction;
        bytes = std::move(*mbap);
    }
    if (m_socket.write(bytes) != bytes.size())
        return false;
    // Out at once rather than on the next turn of the event loop: the reply
    // window has started.
    m_socket.flush();
    return true;
}

qsizetype TcpTransport::allowance() {
    // The allowance grows with the time since the last call and is capped at one second's worth:
    // 250 ms add 4096 bytes, and a long pause adds up to no more than 16384.
    const double seconds = static_cast<double>(m_paced.restart()) / 1000.0;
    m_allowance = std::min<double>(
        kMostBytesPerSecond, m_allowance + seconds * static_cast<double>(kMostBytesPerSecond));
    return static_cast<qsizetype>(m_allowance);
}

void TcpTransport::onReadyRead() {
    // With the allowance spent this is 0 and nothing is read. The timer then calls again, since
    // readyRead() does not repeat for bytes already waiting.
    const qsizetype may = std::min(allowance(), m_socket.bytesAvailable());
    const QByteArray bytes = m_socket.read(may);
    m_allowance -= static_cast<double>(bytes.size());
    // What is left waits for the allowance: a tenth of a second's bytes.
    if (m_socket.bytesAvailable() > 0 && !m_paceTimer.isActive())
        m_paceTimer.start(100);
    const qint64 atUs = monotonicUs();
    if (bytes.isEmpty())
        return;
    // RTU bytes go up as they arrive, in pieces of any size; replyEnd() tells the layer above to
    // find the end of a reply by silence.
    if (m_url.framing == LineUrl::Framing::Rtu) {
        deliver(bytes, atUs);
        return;
    }
    m_mbap.append(bytes);
    takeMbapFrames(atUs);
}

void TcpTransport::takeMbapFrames(qint64 atUs) {
    // One read may bring several frames or part of one, so frames are taken until none is whole.
    // An incomplete rest stays in m_mbap for the next read.
    for (;;) {
        const core::MbapTake take = core::takeMbapFrame(m_mbap);
        if (!take.frame) {
            if (take.error != core::MbapError::Incomplete) {
                ++m_corrupt;
                drop(m_mbap,
                     take.error == core::MbapError::BadProtocol ? core::Dropped::Protocol
                                                                : core::Dropped::Length,
                     atUs);
                m_mbap.clear();
            }
            return;
        }
        // With no request outstanding m_outstanding is empty and differs from every id, so a
        // second copy of a reply already delivered is dropped too.
        if (take.frame->transaction != m_outstanding) {
            ++m_mismatched;
            // The view points into m_mbap, so drop() has to copy the bytes before they are
            // removed.
            drop(QByteArrayView(m_mbap).first(take.consumed), core::Dropped::Transaction, atUs);
            m_mbap.remove(0, take.consumed);
            continue;
        }
        // Both updates come before deliver(): a receiver that calls write() at once would
        // otherwise have this frame dropped as a leftover, and its new id erased by the reset.
        m_mbap.remove(0, take.consumed);
        m_outstanding.reset();
        deliver(core::rtuFromMbap(*take.frame), atUs);
    }
}

} // namespace serial

// The URL is copied into the transport, so it need not outlive the call. The object has no parent,
// and the caller must delete it.
serial::Transport* sensortool_tcp_transport(const serial::LineUrl* url) {
    return new serial::TcpTransport(*url);
}
