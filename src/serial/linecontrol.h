// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serialcontrol.h"
#include "transport.h"

#include <memory>
#include <QElapsedTimer>

namespace serial {

// The comm control over any transport: thresholds, Input, InBufferCount = 0
// discarding, the taps and the loss reported from the event loop, as the
// serial control gives them, so that everything above works unchanged.
//
// A transport that goes away leaves the port open: the loss is reported
// (kEvPortLost, lastError() its reason) and the next frame handed over
// opens the transport again, at most once a second at first and, while it
// keeps failing, at most every 2, 4, 8 and then 10 s. A frame handed over
// while the transport opens goes out once it is open; its reply window
// counts from the hand-over. The rate of the settings has no effect here.
class LineControl : public SerialControl {
    Q_OBJECT
public:
    // What the control buffers at most, as the serial control; more is dropped.
    static constexpr qsizetype kReadBufferCap = 4096;
    static constexpr int kFirstBackoffMs = 1000;
    static constexpr int kLongestBackoffMs = 10000;

    explicit LineControl(std::unique_ptr<Transport> transport, QObject* parent = nullptr);
    ~LineControl() override;

    // How long opening the port waits for the transport (0, the default: not
    // at all, and a failure is reported as a loss). The command-line tool
    // waits a bounded time so that a refused connection fails the opening.
    void setOpenWaitMs(int ms) { m_openWaitMs = ms; }

    bool setCommPort(int n) override;
    int commPort() const override { return m_commPort; }
    bool setSettings(const QString& settings) override;
    QString settings() const override;
    int lineRate() const override { return m_settings.rate; }
    core::CharacterTime characterTimeUs() const override;
    core::ReplyEnd replyEnd() const override { return m_transport->replyEnd(); }
    bool reconnects() const override { return true; }
    bool portOpen() const override { return m_open; }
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

    Transport& transport() { return *m_transport; }

private:
    void onOpened();
    void onArrived(const QByteArray& bytes, qint64 atUs);
    void onLost(const QString& reason);

    std::unique_ptr<Transport> m_transport;
    int m_commPort = 1;
    LineSettings m_settings{9600, 'N', 8, 1};
    bool m_open = false;
    int m_openWaitMs = 0;
    int m_threshold = 0;
    int m_event = 0;
    QString m_error;
    QByteArray m_buffer;
    QByteArray m_held; // handed over while the transport opens
    int m_backoffMs = kFirstBackoffMs;
    QElapsedTimer m_sinceLoss; // valid while the transport is down after a loss
};

} // namespace serial
