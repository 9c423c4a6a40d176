#include "fakeserial.h"

#include "serial/clock.h"

#include "core/hextext.h"

#include <QVariant>

bool FakeSerialControl::record(const QString& name, const QVariant& value) {
    ops << name + u'=' + value.toString();
    if (onOp)
        onOp(ops.back());
    return !failing.contains(name);
}

bool FakeSerialControl::setCommPort(int n) {
    if (!record("CommPort", n) || m_open || n <= 0)
        return false;
    m_port = n;
    return true;
}

bool FakeSerialControl::setSettings(const QString& s) {
    serial::LineSettings parsed;
    if (!record("Settings", s) || !serial::parseLineSettings(s, &parsed))
        return false;
    m_settings = s;
    return true;
}

bool FakeSerialControl::setPortOpen(bool open) {
    if (!record("PortOpen", open ? "true" : "false"))
        return false;
    if (!open) {
        m_open = false;
        return true;
    }
    if (m_open || !deviceAvailable) {
        m_error = QStringLiteral("busy");
        return false;
    }
    m_open = true;
    return true;
}

bool FakeSerialControl::setInBufferCount(int count) {
    if (!record("InBufferCount", count))
        return false;
    if (m_open)
        m_buffer.clear();
    return true;
}

bool FakeSerialControl::setRThreshold(int n) {
    if (!record("RThreshold", n))
        return false;
    m_threshold = n;
    return true;
}

bool FakeSerialControl::output(const QByteArray& bytes) {
    QString hex;
    for (char c : bytes)
        hex += core::FormatHex(static_cast<std::uint8_t>(c)) + u' ';
    if (!record("Output", hex.trimmed()) || !m_open)
        return false;
    written << bytes;
    emit frameWritten(bytes, serial::monotonicUs());
    return true;
}

QByteArray FakeSerialControl::input() {
    ops << QStringLiteral("Input");
    return std::exchange(m_buffer, {});
}

void FakeSerialControl::deliver(const QByteArray& bytes) {
    if (!m_open)
        return;
    m_buffer += bytes;
    emit bytesArrived(bytes, serial::monotonicUs());
    if (m_threshold > 0 && m_buffer.size() >= m_threshold) {
        m_event = serial::kEvReceive;
        emit OnComm();
    }
}

void FakeSerialControl::raiseEvent(int code) {
    m_event = code;
    emit OnComm();
}

QStringList FakeSerialControl::takeOps() {
    return std::exchange(ops, {});
}
