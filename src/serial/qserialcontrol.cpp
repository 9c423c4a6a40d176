#include "qserialcontrol.h"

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

QSerialControl::QSerialControl(PortMap map, QObject* parent)
    : SerialControl(parent), m_map(std::move(map)) {
    connect(&m_port, &QSerialPort::readyRead, this, &QSerialControl::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QSerialControl::onError);
}

QSerialControl::~QSerialControl() {
    m_port.close();
}

bool QSerialControl::setCommPort(int n) {
    if (m_port.isOpen() || n <= 0)
        return false;
    m_commPort = n;
    return true;
}

bool QSerialControl::setSettings(const QString& text) {
    LineSettings s;
    if (!parseLineSettings(text, &s))
        return false;
    if (m_port.isOpen() && !apply(s)) {
        apply(m_settings);
        return false;
    }
    m_settings = s;
    return true;
}

QString QSerialControl::settings() const {
    return lineSettingsText(m_settings);
}

bool QSerialControl::apply(const LineSettings& s) {
    m_raw.forgetSettings(); // QSerialPort writes the terminal settings itself
    return m_port.setBaudRate(s.rate) &&
           m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
           m_port.setParity(parityOf(s.parity)) &&
           m_port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
           m_port.setFlowControl(QSerialPort::NoFlowControl);
}

bool QSerialControl::setPortOpen(bool open) {
    if (!open) {
        m_port.close();
        m_reported = 0;
        return true;
    }
    if (m_port.isOpen())
        return false;
    QString noDevice;
    const QString device = m_map.deviceFor(m_commPort, &noDevice);
    if (device.isEmpty()) {
        m_error = noDevice;
        return false;
    }
    m_port.setPortName(device);
    m_port.setReadBufferSize(kReadBufferCap);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = QStringLiteral("COM%1 (%2): %3")
                      .arg(m_commPort)
                      .arg(device, reasonOf(m_port.error(), m_port.errorString()));
        m_port.clearError();
        return false;
    }
    if (!apply(m_settings)) {
        m_error =
            QStringLiteral("COM%1 (%2): %3").arg(m_commPort).arg(device, m_port.errorString());
        m_port.close();
        m_port.clearError();
        return false;
    }
    m_error.clear();
    m_wakeAfter = 0;
    updateWakeup();
    return true;
}

bool QSerialControl::setInputMode(int mode) {
    return mode == 0 || mode == kInputModeBinary;
}

bool QSerialControl::setInputLen(int len) {
    return len == 0;
}

bool QSerialControl::setInBufferCount(int count) {
    if (count != 0)
        return false;
    if (m_port.isOpen()) {
        // Bytes the control was not yet woken for are shown to the taps
        // before they go, as they would have been had each byte woken it.
        if (m_wakeAfter > 1)
            fetchPending();
        // Discard both what the system holds and what QSerialPort has read.
        // (skip, not readAll: readAll sizes a buffer of QSerialPort's read
        // chunk, 32 KiB, even when nothing is left, and the heap grew and
        // shrank by it twice a poll.)
        m_port.clear(QSerialPort::Input);
        if (const qint64 left = m_port.bytesAvailable(); left > 0)
            m_port.skip(left);
    }
    m_reported = 0;
    updateWakeup();
    return true;
}

bool QSerialControl::setOutBufferCount(int count) {
    if (count != 0)
        return false;
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
    return true;
}

bool QSerialControl::setRThreshold(int n) {
    if (n < 0)
        return false;
    m_threshold = n;
    updateWakeup();
    return true;
}

void QSerialControl::setTapHint(int bytes) {
    m_tapHint = std::max(1, bytes);
    updateWakeup();
}

// The line wakes the control once the bytes still awaited are in (RawLine).
// Without a hint and without a threshold that is every byte, as with
// QSerialPort's own setting. Where the line has no such count m_wakeAfter
// stays 0 and every byte wakes the control.
void QSerialControl::updateWakeup(bool everyByte) {
    if (!m_port.isOpen())
        return;
    qint64 need = everyByte ? 1 : m_tapHint;
    if (m_threshold > 0)
        need = std::min<qint64>(need, m_threshold - m_port.bytesAvailable());
    const int wakeAfter = static_cast<int>(std::clamp<qint64>(need, 1, 255));
    if (wakeAfter == m_wakeAfter)
        return;
    if (m_raw.setWakeAfter(wakeAfter))
        m_wakeAfter = wakeAfter;
}

void QSerialControl::fetchPending() {
    if (!m_port.isOpen())
        return;
    if (m_wakeAfter > 1) {
        // The line is not readable until its minimum count is in: ask for
        // every byte while fetching.
        updateWakeup(true);
        m_port.waitForReadyRead(0);
        updateWakeup();
    } else {
        m_port.waitForReadyRead(0);
    }
}

qint64 QSerialControl::inBufferCount() {
    fetchPending();
    return m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

bool QSerialControl::setSThreshold(int n) {
    return n >= 0;
}

bool QSerialControl::output(const QByteArray& bytes) {
    if (!m_port.isOpen())
        return false;
    // With nothing queued in QSerialPort the frame goes to the line at once
    // (RawLine); what the line does not take then is left to QSerialPort.
    const qsizetype sent = m_port.bytesToWrite() == 0 ? m_raw.writeAtOnce(bytes) : 0;
    if (sent < bytes.size()) {
        const qint64 rest = bytes.size() - sent;
        if (m_port.write(bytes.constData() + sent, rest) != rest)
            return false;
    }
    emit frameWritten(bytes, monotonicUs());
    return true;
}

QByteArray QSerialControl::input() {
    if (!m_port.isOpen())
        return {};
    m_reported = 0;
    // All QSerialPort holds (it reads the line from its notifier, never in
    // read()); sized to the bytes, where readAll would allocate its 32 KiB
    // read chunk for a 13-byte reply.
    const QByteArray bytes = m_port.read(m_port.bytesAvailable());
    updateWakeup();
    return bytes;
}

void QSerialControl::onReadyRead() {
    const qint64 held = m_port.bytesAvailable();
    if (held > m_reported) {
        // Peeking leaves the bytes where Input will find them.
        emit bytesArrived(m_port.peek(held).mid(m_reported), monotonicUs());
        m_reported = held;
    }
    updateWakeup();
    if (m_threshold > 0 && m_port.bytesAvailable() >= m_threshold) {
        m_event = kEvReceive;
        emit OnComm();
    }
}

void QSerialControl::onError(QSerialPort::SerialPortError error) {
    // A vanished device (USB adapter pulled, far end of a pty closed) makes
    // every read fail at once; QSerialPort reports a read or resource error
    // on each turn of the event loop, so a port left open would spin it.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
        !m_port.isOpen())
        return;
    m_error = QCoreApplication::translate("serial", "COM%1 (%2): 设备已断开 (%3)")
                  .arg(m_commPort)
                  .arg(m_port.portName(), m_port.errorString());
    m_port.close();
    m_reported = 0;
    m_port.clearError();
    // Reported from the event loop, never from inside the write or read that
    // noticed the loss.
    QTimer::singleShot(0, this, [this] {
        m_event = kEvPortLost;
        emit OnComm();
    });
}

} // namespace serial
