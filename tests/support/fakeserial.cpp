/*
 * Plays a serial port in memory, so code that drives one can be tested without a device. Delivered
 * bytes gather in a buffer until input() takes them, and written frames are recorded and announced
 * by signal. Both directions need the port open.
 */
#include "fakeserial.h"

#include "serial/clock.h"

bool FakeSerialControl::setCommPort(int n) {
    if (m_open || n <= 0)
        return false;
    m_port = n;
    return true;
}

bool FakeSerialControl::setSettings(const QString& s) {
    serial::LineSettings parsed;
    if (!serial::parseLineSettings(s, &parsed))
        return false;
    m_settings = s;
    return true;
}

bool FakeSerialControl::setPortOpen(bool open) {
    if (!open) {
        m_open = false;
        return true;
    }
    // Opening an open port fails like a missing device.
    if (m_open || !deviceAvailable) {
        m_error = QStringLiteral("busy");
        return false;
    }
    m_open = true;
    ++openings;
    return true;
}

bool FakeSerialControl::setInputMode(int mode) {
    if (mode != 0 && mode != serial::kInputModeBinary)
        return false;
    m_inputMode = mode;
    return true;
}

bool FakeSerialControl::setInBufferCount(int count) {
    if (count != 0)
        return false;
    if (m_open)
        m_buffer.clear();
    return true;
}

bool FakeSerialControl::setRThreshold(int n) {
    if (n < 0)
        return false;
    m_threshold = n;
    return true;
}

bool FakeSerialControl::output(const QByteArray& bytes) {
    if (!m_open)
        return false;
    written << bytes;
    // Runs before frameWritten, so a reply delivered inside the callback is announced ahead of its
    // request.
    if (onOutput)
        onOutput(bytes);
    emit frameWritten(bytes, serial::monotonicUs());
    return true;
}

QByteArray FakeSerialControl::input() {
    return std::exchange(m_buffer, {});
}

void FakeSerialControl::deliver(const QByteArray& bytes) {
    if (!m_open)
        return;
    m_buffer += bytes;
    emit bytesArrived(bytes, serial::monotonicUs());
    // A threshold of 0 turns the event off. With 8, deliveries of 5 and 3 bytes raise it once, at
    // the second.
    if (m_threshold > 0 && m_buffer.size() >= m_threshold) {
        m_event = serial::kEvReceive;
        emit OnComm();
    }
}

void FakeSerialControl::raiseEvent(int code) {
    m_event = code;
    emit OnComm();
}
