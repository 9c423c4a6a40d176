#pragma once

#include "serial/serialcontrol.h"

#include <functional>
#include <QSet>
#include <QStringList>
#include <QVariant>

// A serial control for unit tests: it records every operation in order (as
// "Name=value" strings), lets a test make chosen operations fail, and lets it
// deliver bytes and events as a device would.
class FakeSerialControl : public serial::SerialControl {
    Q_OBJECT
public:
    QStringList ops;             // every operation, in order
    QSet<QString> failing;       // operation names that fail ("PortOpen", "CommPort", ...)
    bool deviceAvailable = true; // false: opening fails, as for a busy or missing port
    QList<QByteArray> written;   // frames handed to Output while open
    // Runs after each recorded operation, so a test can look at the tool's
    // state at that point of a send sequence.
    std::function<void(const QString& op)> onOp;

    bool setCommPort(int n) override;
    int commPort() const override { return m_port; }
    bool setSettings(const QString& s) override;
    QString settings() const override { return m_settings; }
    bool portOpen() const override { return m_open; }
    bool setPortOpen(bool open) override;
    bool setInputMode(int mode) override { return record("InputMode", mode); }
    bool setInputLen(int len) override { return record("InputLen", len); }
    bool setInBufferCount(int count) override;
    bool setOutBufferCount(int count) override { return record("OutBufferCount", count); }
    bool setRThreshold(int n) override;
    int rThreshold() const override { return m_threshold; }
    bool setSThreshold(int n) override { return record("SThreshold", n); }
    bool output(const QByteArray& bytes) override;
    QByteArray input() override;
    int commEvent() const override { return m_event; }
    QString lastError() const override { return m_error; }

    int threshold() const { return m_threshold; }
    QByteArray buffered() const { return m_buffer; }
    // Bytes from the device: buffered, and the receive event raised when the
    // threshold is reached on an open port.
    void deliver(const QByteArray& bytes);
    // A non-data event (line change, error).
    void raiseEvent(int code);
    // Operations recorded since the last call, then forgotten.
    QStringList takeOps();

private:
    bool record(const QString& name, const QVariant& value);

    int m_port = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    bool m_open = false;
    int m_threshold = 0;
    int m_event = 0;
    QByteArray m_buffer;
    QString m_error;
};
