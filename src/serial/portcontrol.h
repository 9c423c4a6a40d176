// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "linecontrol.h"
#include "qserialcontrol.h"
#include "tcpfactory.h"

namespace serial {

// The control of the port list's COM numbers: a COMn whose entry names a
// serial device opens it with the serial control; one whose entry is one of
// the URLs of a line over TCP (tcp://HOST:PORT, rtu+tcp://HOST:PORT) opens
// the connection with a line control. The settings, the port number and the
// thresholds carry over from one to the other. The line's transport comes
// from tcp; where it gives none, the opening fails with its reason.
class PortControl : public SerialControl {
    Q_OBJECT
public:
    PortControl(PortMap map, TcpTransportFactory tcp, QObject* parent = nullptr);
    ~PortControl() override;

    // How long an opening over TCP waits for the connection (see LineControl).
    void setOpenWaitMs(int ms) { m_openWaitMs = ms; }

    bool setCommPort(int n) override;
    int commPort() const override { return active().commPort(); }
    bool setSettings(const QString& settings) override;
    QString settings() const override { return active().settings(); }
    int lineRate() const override { return active().lineRate(); }
    core::CharacterTime characterTimeUs() const override { return active().characterTimeUs(); }
    bool reconnects() const override { return active().reconnects(); }
    bool portOpen() const override { return active().portOpen(); }
    bool setPortOpen(bool open) override;
    bool setInputMode(int mode) override { return active().setInputMode(mode); }
    bool setInputLen(int len) override { return active().setInputLen(len); }
    bool setInBufferCount(int count) override { return active().setInBufferCount(count); }
    bool setOutBufferCount(int count) override { return active().setOutBufferCount(count); }
    bool setRThreshold(int n) override;
    int rThreshold() const override { return active().rThreshold(); }
    bool setSThreshold(int n) override { return active().setSThreshold(n); }
    bool output(const QByteArray& bytes) override { return active().output(bytes); }
    QByteArray input() override { return active().input(); }
    int commEvent() const override { return active().commEvent(); }
    QString lastError() const override;
    void setTapHint(int bytes) override { active().setTapHint(bytes); }
    void fetchPending() override { active().fetchPending(); }

private:
    SerialControl& active() const {
        if (m_line)
            return *m_line;
        return m_serial;
    }
    void follow(SerialControl& control);

    PortMap m_map;
    TcpTransportFactory m_tcp;
    mutable QSerialControl m_serial;
    std::unique_ptr<LineControl> m_line; // while a COMn over TCP is open
    int m_openWaitMs = 0;
    QString m_error; // why the last opening over TCP failed
};

} // namespace serial
