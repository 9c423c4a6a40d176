// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The peers of the tests of a line over TCP, each started by the test on
// 127.0.0.1: the libmodbus server of modbustcpserver.cpp and a serial device
// server played by socat. The including target defines
// MODBUS_TCP_SERVER_PATH.

#include "peerlifetime.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

#ifndef MODBUS_TCP_SERVER_PATH
#error "MODBUS_TCP_SERVER_PATH must name the test's Modbus TCP server"
#endif

inline constexpr int kStartMs = 5000;

inline QString localUrl(const char* scheme, quint16 port) {
    return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port);
}

// A port of 127.0.0.1 that nothing listens on (the system's pick, let go).
inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Waits for a line of the process's current read channel that contains
// `text`, passing over the lines before it.
inline bool waitForLine(QProcess& p, const QString& text, QString* line = nullptr) {
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < kStartMs) {
        while (p.canReadLine()) {
            const QString l = QString::fromLocal8Bit(p.readLine()).trimmed();
            if (l.contains(text)) {
                if (line)
                    *line = l;
                return true;
            }
        }
        if (p.state() != QProcess::Running && !p.canReadLine())
            return false;
        p.waitForReadyRead(200);
    }
    return false;
}

inline void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(3000);
}

// The libmodbus server of tests/support/modbustcpserver.cpp: the sensor's
// registers behind Modbus TCP, on a port of its own.
class ModbusServer {
public:
    explicit ModbusServer(const QStringList& args = {}, quint16 port = 0) {
        endWithTest(m_proc);
        start(args, port);
    }
    ~ModbusServer() { stop(m_proc); }

    bool start(const QStringList& args, quint16 port) {
        m_args = args;
        m_proc.start(QStringLiteral(MODBUS_TCP_SERVER_PATH),
                     args + QStringList{"--port", QString::number(port)});
        QString line;
        if (!m_proc.waitForStarted(kStartMs) || !waitForLine(m_proc, "port ", &line))
            return false;
        m_port = static_cast<quint16>(line.mid(5).toUInt());
        return m_port != 0;
    }
    // Ends the server at once, the connection with it, and keeps the
    // requests it printed (a restart starts the process's output anew). The
    // kill comes first: a server still being polled prints a request every
    // few tens of milliseconds, so waiting for it to fall silent takes long.
    void kill() {
        stop(m_proc);
        requests();
    }
    bool restart() { return start(m_args, m_port); }
    bool running() const { return m_proc.state() == QProcess::Running && m_port != 0; }
    quint16 port() const { return m_port; }
    QString url() const { return localUrl("tcp", m_port); }
    // "unit U function F" for each request the server took.
    QStringList requests() {
        while (m_proc.state() == QProcess::Running && m_proc.waitForReadyRead(100)) {
        }
        while (m_proc.canReadLine()) {
            const QString l = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
            if (l.startsWith(u"unit "))
                m_requests << l;
        }
        return m_requests;
    }

private:
    QProcess m_proc;
    QStringList m_args;
    QStringList m_requests;
    quint16 m_port = 0;
};

// A serial device server in transparent mode, played by socat: a TCP port
// whose bytes go to a serial device and back, for one connection.
class Gateway {
public:
    Gateway(quint16 port, QString device) : m_port(port), m_device(std::move(device)) {
        endWithTest(m_proc);
        start();
    }
    ~Gateway() { stop(m_proc); }

    // Starts socat, once the one before (if any) has ended.
    bool start() {
        if (m_proc.state() != QProcess::NotRunning && !m_proc.waitForFinished(kStartMs))
            return false;
        m_proc.setReadChannel(QProcess::StandardError);
        m_proc.start(QStringLiteral("socat"),
                     {"-d", "-d",
                      QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(m_port),
                      QStringLiteral("FILE:%1,raw,echo=0").arg(m_device)});
        m_ok = m_proc.waitForStarted(kStartMs) && waitForLine(m_proc, "listening on");
        return m_ok;
    }
    void kill() { stop(m_proc); }
    bool ok() const { return m_ok; }
    QString url() const { return localUrl("rtu+tcp", m_port); }

private:
    quint16 m_port;
    QString m_device;
    QProcess m_proc;
    bool m_ok = false;
};
