// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialporttransport.h"

#include "clock.h"

#include <algorithm>

#include <QCoreApplication>
#include <QTimer>

namespace serial {

namespace {

QSerialPort::Parity parityOf(char p) {
    switch (p) {
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    default:
        return QSerialPort::NoParity;
    }
}

QString reasonOf(QSerialPort::SerialPortError error, const QString& text) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QCoreApplication::translate("serial", "设备不存在 (%1)").arg(text);
    case QSerialPort::PermissionError:
        // Serial devices on Linux usually belong to the dialout group.
        return QCoreApplication::translate(
                   "serial",
                   "设备被其他程序占用或没有访问权限 (%1)；Linux 下请把用户加入 dialout 组")
            .arg(text);
    default:
        return text;
    }
}

} // namespace

SerialPortTransport::SerialPortTransport(int commPort, QString device, QObject* parent)
    : Transport(parent), m_commPort(commPort), m_device(std::move(device)) {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortTransport::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortTransport::onError);
}

SerialPortTransport::~SerialPortTransport() {
    m_port.close();
}

QString SerialPortTransport::name() const {
    return QStringLiteral("COM%1 (%2)").arg(m_commPort).arg(m_device);
}

core::CharacterTime SerialPortTransport::characterTimeUs() const {
    return core::characterTimeAt(m_settings ? m_settings->rate : 9600);
}

bool SerialPortTransport::apply(const LineSettings& s) {
    m_raw.forgetSettings(); // QSerialPort writes the terminal settings itself
    return m_port.setBaudRate(s.rate) &&
           m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
           m_port.setParity(parityOf(s.parity)) &&
           m_port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
           m_port.setFlowControl(QSerialPort::NoFlowControl);
}

bool SerialPortTransport::setLineSettings(const LineSettings& settings) {
    if (m_port.isOpen() && !apply(settings))
        return false;
    m_settings = settings;
    return true;
}

bool SerialPortTransport::open(int) {
    if (m_port.isOpen())
        return true;
    m_port.setPortName(m_device);
    m_port.setReadBufferSize(kReadBufferCap);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_systemError = m_port.errorString();
        m_error = QStringLiteral("%1: %2").arg(name(), reasonOf(m_port.error(), m_systemError));
        m_port.clearError();
        return false;
    }
    if (m_settings && !apply(*m_settings)) {
        m_systemError = m_port.errorString();
        m_error = QStringLiteral("%1: %2").arg(name(), m_systemError);
        m_port.close();
        m_port.clearError();
        return false;
    }
    m_error.clear();
    m_systemError.clear();
    m_wakeAfter = 0;
    m_heldBack = false;
    return true;
}

void SerialPortTransport::close() {
    m_port.close();
    m_heldBack = false;
}

bool SerialPortTransport::write(const QByteArray& rtu) {
    if (!m_port.isOpen())
        return false;
    // With nothing queued in QSerialPort the frame goes to the line at once
    // (RawLine); what the line does not take then is left to QSerialPort.
    const qsizetype sent = m_port.bytesToWrite() == 0 ? m_raw.writeAtOnce(rtu) : 0;
    if (sent < rtu.size()) {
        const qint64 rest = rtu.size() - sent;
        if (m_port.write(rtu.constData() + sent, rest) != rest)
            return false;
    }
    return true;
}

// The line wakes the control once the bytes still awaited are in (RawLine).
// Where the line has no such count m_wakeAfter stays 0 and every byte wakes
// the control.
void SerialPortTransport::setReceiveWanted(qsizetype wakeAfter, qsizetype room) {
    m_wantedWake = static_cast<int>(std::clamp<qsizetype>(wakeAfter, 1, 255));
    m_room = room;
    if (!m_port.isOpen())
        return;
    if (!m_fetching)
        this->wakeAfter(m_wantedWake);
    // Bytes left with QSerialPort while the control was full come once it has
    // room again, from the event loop as any arrival.
    if (m_heldBack && room > 0 && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_deliveryQueued = false;
            if (m_port.isOpen())
                onReadyRead();
        });
    }
}

void SerialPortTransport::wakeAfter(int count) {
    if (count == m_wakeAfter)
        return;
    if (m_raw.setWakeAfter(count))
        m_wakeAfter = count;
}

void SerialPortTransport::fetchPending() {
    if (!m_port.isOpen())
        return;
    if (m_wakeAfter > 1) {
        // The line is not readable until its minimum count is in: ask for
        // every byte while fetching.
        m_fetching = true;
        wakeAfter(1);
        m_port.waitForReadyRead(0);
        m_fetching = false;
        wakeAfter(m_wantedWake);
    } else {
        m_port.waitForReadyRead(0);
    }
}

void SerialPortTransport::discardInput() {
    if (!m_port.isOpen())
        return;
    // Bytes the control was not yet woken for are shown to it before they
    // go, as they would have been had each byte woken it.
    if (m_wakeAfter > 1)
        fetchPending();
    // Discard both what the system holds and what QSerialPort has read.
    // (skip, not readAll: readAll sizes a buffer of QSerialPort's read chunk,
    // 32 KiB, even when nothing is left, and the heap grew and shrank by it
    // twice a poll.)
    m_port.clear(QSerialPort::Input);
    if (const qint64 left = m_port.bytesAvailable(); left > 0)
        m_port.skip(left);
    m_heldBack = false;
}

void SerialPortTransport::discardOutput() {
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

void SerialPortTransport::onReadyRead() {
    const qint64 held = m_port.bytesAvailable();
    const qint64 taken = std::min<qint64>(held, m_room);
    m_heldBack = taken < held;
    if (taken <= 0)
        return;
    // Sized to the bytes, where readAll would allocate QSerialPort's 32 KiB
    // read chunk for a 13-byte reply.
    const QByteArray bytes = m_port.read(taken);
    deliver(bytes, monotonicUs());
}

void SerialPortTransport::onError(QSerialPort::SerialPortError error) {
    // A vanished device (USB adapter pulled, far end of a pty closed) makes
    // every read fail at once; QSerialPort reports a read or resource error
    // on each turn of the event loop, so a port left open would spin it.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
        !m_port.isOpen())
        return;
    m_systemError = m_port.errorString();
    m_error = QCoreApplication::translate("serial", "COM%1 (%2): 设备已断开 (%3)")
                  .arg(m_commPort)
                  .arg(m_port.portName(), m_systemError);
    m_port.close();
    m_heldBack = false;
    m_port.clearError();
    emit lost(m_error);
}

} // namespace serial
