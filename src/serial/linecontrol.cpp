// SPDX-License-Identifier: GPL-3.0-or-later
#include "linecontrol.h"

#include "clock.h"

#include <algorithm>
#include <QTimer>

namespace serial {

// Gives callers a port that stays open while the transport beneath it may come and go. output()
// writes straight away when the transport is open; otherwise it leaves the frame in m_held for
// onOpened() to send. Received bytes gather in m_buffer until input() takes them. onLost() empties
// both and starts the timer by which output() spaces its attempts to reopen.
LineControl::LineControl(std::unique_ptr<Transport> transport, QObject* parent)
    : SerialControl(parent), m_transport(std::move(transport)) {
    connect(m_transport.get(), &Transport::opened, this, &LineControl::onOpened);
    connect(m_transport.get(), &Transport::arrived, this, &LineControl::onArrived);
    connect(m_transport.get(), &Transport::lost, this, &LineControl::onLost);
}

LineControl::~LineControl() {
    m_transport->close();
}

bool LineControl::setCommPort(int n) {
    if (m_open || n <= 0)
        return false;
    m_commPort = n;
    return true;
}

bool LineControl::setSettings(const QString& text) {
    return parseLineSettings(text, &m_settings);
}

QString LineControl::settings() const {
    return lineSettingsText(m_settings);
}

core::CharacterTime LineControl::characterTimeUs() const {
    return m_transport->characterTimeUs();
}

bool LineControl::setPortOpen(bool open) {
    if (!open) {
        // Cleared before close(), so that a loss signalled while closing is ignored by onLost().
        m_open = false;
        m_transport->close();
        m_buffer.clear();
        m_held.clear();
        m_sinceLoss.invalidate();
        m_backoffMs = kFirstBackoffMs;
        return true;
    }
    if (m_open)
        return false;
    // m_open is still false during this call, so a loss signalled inside it is ignored by onLost()
    // and the caller learns of the failure from the return value.
    if (!m_transport->open(m_openWaitMs)) {
        m_error = m_transport->errorString();
        return false;
    }
    m_error.clear();
    m_open = true;
    return true;
}

bool LineControl::setInputMode(int mode) {
    return mode == 0 || mode == kInputModeBinary;
}

bool LineControl::setInputLen(int len) {
    return len == 0;
}

bool LineControl::setInBufferCount(int count) {
    if (count != 0)
        return false;
    m_buffer.clear();
    return true;
}

bool LineControl::setOutBufferCount(int count) {
    if (count != 0)
        return false;
    m_held.clear();
    return true;
}

bool LineControl::setRThreshold(int n) {
    if (n < 0)
        return false;
    m_threshold = n;
    return true;
}

bool LineControl::setSThreshold(int n) {
    return n >= 0;
}

bool LineControl::output(const QByteArray& bytes) {
    if (!m_open)
        return false;
    if (m_transport->isOpen()) {
        if (!m_transport->write(bytes)) {
            m_error = m_transport->errorString();
            return false;
        }
    } else {
        if (!m_transport->isOpening()) {
            // Too soon after a loss: the frame is not sent, lastError()
            // still says why.
            if (m_sinceLoss.isValid() && m_sinceLoss.elapsed() < m_backoffMs)
                return false;
            m_transport->open(0);
        }
        // Only one frame is held; a later one handed over during the same opening replaces it.
        m_held = bytes;
    }
    emit frameWritten(bytes, monotonicUs());
    return true;
}

QByteArray LineControl::input() {
    return std::exchange(m_buffer, {});
}

void LineControl::onOpened() {
    m_sinceLoss.invalidate();
    m_backoffMs = kFirstBackoffMs;
    m_error.clear();
    // The exchange empties m_held before the write, so the frame is tried once and not sent again
    // at a later opening.
    if (!m_held.isEmpty() && !m_transport->write(std::exchange(m_held, {})))
        m_error = m_transport->errorString();
}

void LineControl::onArrived(const QByteArray& bytes, qint64 atUs) {
    const qsizetype room = kReadBufferCap - m_buffer.size();
    if (room <= 0)
        return;
    // With 4090 bytes held and 10 arriving, 6 are kept and 4 dropped; bytesArrived() reports just
    // the 6.
    const QByteArray taken = bytes.size() <= room ? bytes : bytes.left(room);
    m_buffer.append(taken);
    emit bytesArrived(taken, atUs);
    // The size is read again after bytesArrived(), since a slot may have called input() meanwhile.
    if (m_threshold > 0 && m_buffer.size() >= m_threshold) {
        m_event = kEvReceive;
        emit OnComm();
    }
}

void LineControl::onLost(const QString& reason) {
    if (!m_open)
        return;
    m_error = reason;
    m_buffer.clear();
    m_held.clear();
    // A failed reconnection waits twice as long before the next one.
    if (m_sinceLoss.isValid())
        m_backoffMs = std::min(2 * m_backoffMs, kLongestBackoffMs);
    // The timer stays valid until an opening succeeds or the port is closed, which is how the next
    // loss is known to be a repeat. The first loss keeps the wait at 1000 ms, the second makes it
    // 2000, and the fifth is capped at 10000 instead of 16000.
    m_sinceLoss.start();
    // Reported from the event loop, never from inside the write or read that
    // noticed the loss.
    QTimer::singleShot(0, this, [this] {
        // The port may have been closed before the event loop got here; then nothing is reported.
        if (!m_open)
            return;
        m_event = kEvPortLost;
        emit OnComm();
    });
}

} // namespace serial
