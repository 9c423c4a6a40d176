// SPDX-License-Identifier: GPL-3.0-or-later
#include "commcontrol.h"

#include "clock.h"

#include <algorithm>
#include <QTimer>

namespace serial {

CommControl::CommControl(PortMap map, TransportSources sources, QObject* parent)
    : SerialControl(parent), m_map(std::move(map)), m_sources(std::move(sources)) {
    m_reopen.setInterval(kReopenMs);
    connect(&m_reopen, &QTimer::timeout, this, &CommControl::reopen);
}

CommControl::~CommControl() {
    if (m_transport)
        m_transport->close();
}

bool CommControl::setCommPort(int n) {
    if (m_open || n <= 0)
        return false;
    // Another port named: the one that went away is no longer opened again.
    if (n != m_commPort)
        stopReopening();
    m_commPort = n;
    return true;
}

bool CommControl::setSettings(const QString& text) {
    LineSettings s;
    if (!parseLineSettings(text, &s))
        return false;
    if (m_open && m_transport && !m_transport->setLineSettings(s)) {
        m_transport->setLineSettings(m_settings);
        return false;
    }
    m_settings = s;
    return true;
}

QString CommControl::settings() const {
    return lineSettingsText(m_settings);
}

core::CharacterTime CommControl::characterTimeUs() const {
    return m_transport ? m_transport->characterTimeUs() : SerialControl::characterTimeUs();
}

core::ReplyEnd CommControl::replyEnd() const {
    return m_transport ? m_transport->replyEnd() : core::ReplyEnd::Silence;
}

bool CommControl::reconnects() const {
    return m_transport && m_transport->reconnects();
}

void CommControl::dropTransport() {
    if (!m_transport)
        return;
    m_transport->close();
    m_transport->disconnect(this);
    m_transport->setReceiver({});
    // Kept as a child until then, so that it goes with the control should no
    // event loop run again.
    Transport* gone = m_transport.release();
    gone->setParent(this);
    gone->deleteLater();
}

bool CommControl::setPortOpen(bool open) {
    if (!open) {
        m_open = false;
        stopReopening();
        dropTransport();
        m_buffer.clear();
        m_held.clear();
        return true;
    }
    if (m_open)
        return false;
    stopReopening();
    dropTransport(); // the one whose line was lost
    m_buffer.clear();
    m_held.clear();
    if (!openTransport(m_openWaitMs))
        return false;
    m_error.clear();
    m_open = true;
    updateReceive();
    return true;
}

bool CommControl::openTransport(int waitMs) {
    QString reason;
    const QString entry = m_map.deviceFor(m_commPort, &reason);
    if (entry.isEmpty()) {
        m_error = reason;
        return false;
    }
    QString why;
    m_transport = makeTransport(m_commPort, entry, m_sources, &why);
    if (!m_transport) {
        m_error = QStringLiteral("COM%1: %2").arg(m_commPort).arg(why);
        return false;
    }
    connect(m_transport.get(), &Transport::opened, this, &CommControl::onOpened);
    m_transport->setReceiver(
        [this](const QByteArray& bytes, qint64 atUs) { onArrived(bytes, atUs); });
    connect(m_transport.get(), &Transport::lost, this, &CommControl::onLost);
    connect(m_transport.get(), &Transport::dropped, this, &SerialControl::bytesDropped);
    m_transport->setLineSettings(m_settings);
    if (!m_transport->open(waitMs)) {
        m_error = m_transport->errorString();
        dropTransport();
        return false;
    }
    return true;
}

void CommControl::reopen() {
    if (!m_away)
        return;
    if (m_transport && m_transport->reconnects()) {
        // The same URL again; an attempt still under way had its time.
        if (m_transport->isOpening())
            m_transport->close();
        if (!m_transport->isOpen())
            m_transport->open(0);
        return;
    }
    // The device vanished with its transport: the entry is looked up again
    // and a new one opened. Why an attempt fails is not said; the loss's
    // reason stands until the line is back.
    const QString lossReason = m_error;
    dropTransport();
    if (!openTransport(0)) {
        m_error = lossReason;
        return;
    }
    m_open = true;
    m_buffer.clear();
    updateReceive();
    back();
}

void CommControl::back() {
    const qint64 awayMs = m_awaySince.elapsed();
    stopReopening();
    m_error.clear();
    emit lineBack(awayMs);
}

void CommControl::stopReopening() {
    m_away = false;
    m_reopen.stop();
}

bool CommControl::setInputMode(int mode) {
    return mode == 0 || mode == kInputModeBinary;
}

bool CommControl::setInputLen(int len) {
    return len == 0;
}

bool CommControl::setInBufferCount(int count) {
    if (count != 0)
        return false;
    if (m_open && m_transport)
        m_transport->discardInput();
    m_buffer.clear();
    updateReceive();
    return true;
}

bool CommControl::setOutBufferCount(int count) {
    if (count != 0)
        return false;
    m_held.clear();
    if (m_open && m_transport)
        m_transport->discardOutput();
    return true;
}

bool CommControl::setRThreshold(int n) {
    if (n < 0)
        return false;
    m_threshold = n;
    updateReceive();
    return true;
}

bool CommControl::setSThreshold(int n) {
    return n >= 0;
}

void CommControl::setTapHint(int bytes) {
    m_tapHint = std::max(1, bytes);
    updateReceive();
}

// Without a hint and without a threshold that is every byte.
void CommControl::updateReceive() {
    if (!m_open)
        return;
    qsizetype need = m_tapHint;
    if (m_threshold > 0)
        need = std::min<qsizetype>(need, m_threshold - m_buffer.size());
    m_transport->setReceiveWanted(need, kReadBufferCap - m_buffer.size());
}

void CommControl::fetchPending() {
    if (m_open)
        m_transport->fetchPending();
}

qsizetype CommControl::inBufferCount() {
    fetchPending();
    return m_buffer.size();
}

bool CommControl::output(const QByteArray& bytes) {
    if (!m_open)
        return false;
    if (m_transport->isOpen()) {
        if (!m_transport->write(bytes)) {
            m_error = m_transport->errorString();
            return false;
        }
    } else {
        // Away, the frame is not sent and lastError() says why; the line is
        // opened again by the control's own attempts, not by the frames.
        if (m_away || !m_transport->isOpening())
            return false;
        m_held = bytes;
    }
    emit frameWritten(bytes, monotonicUs());
    return true;
}

QByteArray CommControl::input() {
    QByteArray bytes = std::exchange(m_buffer, {});
    updateReceive();
    return bytes;
}

void CommControl::onOpened() {
    if (m_away) {
        back();
        return;
    }
    m_error.clear();
    if (!m_held.isEmpty() && !m_transport->write(std::exchange(m_held, {})))
        m_error = m_transport->errorString();
}

void CommControl::onArrived(const QByteArray& bytes, qint64 atUs) {
    const qsizetype room = kReadBufferCap - m_buffer.size();
    if (room <= 0)
        return;
    const QByteArray taken = bytes.size() <= room ? bytes : bytes.left(room);
    m_buffer.append(taken);
    emit bytesArrived(taken, atUs);
    updateReceive();
    if (m_threshold > 0 && m_buffer.size() >= m_threshold) {
        m_event = kEvReceive;
        emit OnComm();
    }
}

void CommControl::onLost(const QString& reason) {
    // An attempt to open the line again failed: the loss was told already.
    if (!m_open || m_away)
        return;
    m_error = reason;
    m_buffer.clear();
    m_held.clear();
    const bool comesBack = m_transport->reconnects();
    if (!comesBack)
        m_open = false;
    m_away = true;
    m_awaySince.start();
    m_reopen.start();
    // Reported from the event loop, never from inside the write or read that
    // noticed the loss. Of a line that would have come back nothing is told
    // once the port is closed; a port the loss closed is told in any case.
    QTimer::singleShot(0, this, [this, comesBack] {
        if (comesBack && !m_open)
            return;
        m_event = kEvPortLost;
        const QString why = m_error;
        emit OnComm();
        emit lineLost(why);
    });
}

} // namespace serial
