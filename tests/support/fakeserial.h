#pragma once

#include "serial/serialcontrol.h"

#include <functional>
#include <QList>

// A serial control for unit tests: it keeps the state a real control would
// (port, settings, open, threshold, input mode, the receive buffer), keeps
// every frame written, and lets a test deliver bytes and events as a device
// would.
class FakeSerialControl : public serial::SerialControl {
    Q_OBJECT
public:
    bool deviceAvailable = true; // false: opening fails, as for a busy or missing port
    QList<QByteArray> written;   // frames handed to Output while open
    int openings = 0;            // times the port was opened
    // Runs as each frame reaches the line, so a test can see what the tool
    // had set up by the moment the device gets a request.
    std::function<void(const QByteArray& frame)> onOutput;

    bool setCommPort(int n) override;
    int commPort() const override { return m_port; }
    bool setSettings(const QString& s) override;
    QString settings() const override { return m_settings; }
    bool portOpen() const override { return m_open; }
    bool setPortOpen(bool open) override;
    bool setInputMode(int mode) override;
    bool setInputLen(int len) override { return len == 0; }
    bool setInBufferCount(int count) override;
    bool setOutBufferCount(int count) override { return count == 0; }
    bool setRThreshold(int n) override;
    int rThreshold() const override { return m_threshold; }
    bool setSThreshold(int n) override { return n >= 0; }
    bool output(const QByteArray& bytes) override;
    QByteArray input() override;
    int commEvent() const override { return m_event; }
    QString lastError() const override { return m_error; }

    int threshold() const { return m_threshold; }
    int inputMode() const { return m_inputMode; }
    // What Input would return now.
    QByteArray buffered() const { return m_buffer; }
    // Bytes from the device: buffered, and the receive event raised when the
    // threshold is reached on an open port.
    void deliver(const QByteArray& bytes);
    // A non-data event (line change, error).
    void raiseEvent(int code);

private:
    int m_port = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    bool m_open = false;
    int m_threshold = 0;
    int m_inputMode = 0; // text, as a control starts
    int m_event = 0;
    QByteArray m_buffer;
    QString m_error;
};
