// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "rawline.h"
#include "transport.h"

#include <memory>
#include <optional>
#include <QSerialPort>

namespace serial {

// The line on a serial device through QSerialPort: Linux serial devices and
// ptys in raw 8-bit mode, Windows COM ports. It opens at once, and a device
// that vanishes is lost for good (the port is closed: reconnects() is false).
//
// Messages name the port as "COMn (device)". What it has not handed over yet
// stays with QSerialPort (at most kReadBufferCap bytes) and then with the
// system, while the comm control's buffer is full.
class SerialPortTransport : public Transport {
    Q_OBJECT
public:
    // What QSerialPort buffers at most; a flood beyond that stays in the
    // system's buffer (and is dropped there) instead of growing memory.
    static constexpr qint64 kReadBufferCap = 4096;

    SerialPortTransport(int commPort, QString device, QObject* parent = nullptr);
    ~SerialPortTransport() override;

    bool open(int waitMs) override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    bool isOpening() const override { return false; }
    bool write(const QByteArray& rtu) override;
    // That of the rate set; 9600 baud before any.
    core::CharacterTime characterTimeUs() const override;
    QString name() const override;
    QString errorString() const override { return m_error; }
    QString systemError() const override { return m_systemError; }
    bool setLineSettings(const LineSettings& settings) override;
    void setReceiveWanted(qsizetype wakeAfter, qsizetype room) override;
    void fetchPending() override;
    void discardInput() override;
    void discardOutput() override;

private:
    bool apply(const LineSettings& s);
    // Sets the line's minimum read count (RawLine) unless it is so already.
    void wakeAfter(int count);
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    int m_commPort;
    QString m_device;
    QSerialPort m_port;
    // Set by the comm control before it opens; `sensortool-cli ports` opens
    // with QSerialPort's own.
    std::optional<LineSettings> m_settings;
    QString m_error;
    QString m_systemError;
    qsizetype m_room = kReadBufferCap; // what the control takes at most now
    bool m_heldBack = false;           // QSerialPort holds bytes the control had no room for
    bool m_deliveryQueued = false;
    int m_wantedWake = 1; // the count the control asks for
    int m_wakeAfter = 0;  // the line's minimum read count as last set; 0 unknown
    bool m_fetching = false;
    // The line's descriptor behind QSerialPort; the terminal settings it
    // keeps are forgotten whenever QSerialPort may have written its own.
    RawLine m_raw{m_port};
};

} // namespace serial
