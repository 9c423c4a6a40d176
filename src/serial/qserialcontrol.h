#pragma once

#include "portmap.h"
#include "rawline.h"
#include "serialcontrol.h"

#include <QSerialPort>

namespace serial {

// The serial control on QSerialPort, for Linux serial devices and ptys in raw
// 8-bit mode as well as Windows COM ports.
class QSerialControl : public SerialControl {
    Q_OBJECT
public:
    // What the control buffers at most; a flood beyond that stays in the
    // system's buffer (and is dropped there) instead of growing memory.
    static constexpr qint64 kReadBufferCap = 4096;

    explicit QSerialControl(PortMap map, QObject* parent = nullptr);
    ~QSerialControl() override;

    bool setCommPort(int n) override;
    int commPort() const override { return m_commPort; }
    bool setSettings(const QString& settings) override;
    QString settings() const override;
    int lineRate() const override { return m_settings.rate; }
    bool portOpen() const override { return m_port.isOpen(); }
    bool setPortOpen(bool open) override;
    bool setInputMode(int mode) override;
    bool setInputLen(int len) override;
    bool setInBufferCount(int count) override;
    bool setOutBufferCount(int count) override;
    bool setRThreshold(int n) override;
    int rThreshold() const override { return m_threshold; }
    bool setSThreshold(int n) override;
    bool output(const QByteArray& bytes) override;
    QByteArray input() override;
    int commEvent() const override { return m_event; }
    QString lastError() const override { return m_error; }

    void setTapHint(int bytes) override;
    void fetchPending() override;

    // Unread bytes held now (what a read of InBufferCount gives), including
    // any the system holds for the next wake-up.
    qint64 inBufferCount();

private:
    bool apply(const LineSettings& s);
    // Sets how many bytes the system gathers before it wakes the control:
    // the fewest that the receive event or the tap observer is waiting for.
    void updateWakeup(bool everyByte = false);
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    PortMap m_map;
    QSerialPort m_port;
    int m_commPort = 1;
    LineSettings m_settings{9600, 'N', 8, 1};
    int m_threshold = 0;
    int m_event = 0;
    QString m_error;
    // Bytes of the read buffer already reported through bytesArrived.
    qint64 m_reported = 0;
    int m_tapHint = 1;
    int m_wakeAfter = 0; // the line's minimum read count as last set; 0 unknown
    // The line's descriptor behind QSerialPort; the terminal settings it
    // keeps are forgotten whenever QSerialPort may have written its own.
    RawLine m_raw{m_port};
};

} // namespace serial
