// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "portmap.h"
#include "serialcontrol.h"
#include "transports.h"

#include <memory>
#include <QElapsedTimer>

namespace serial {

// The comm control of the port list's COM numbers, over any transport. At
// each opening the entry COMn stands for (portmap.h) chooses the transport
// from the registration table (transports.h): a device path the serial
// device, a URL its line over TCP. Everything else is done here, once for
// every transport: the receive buffer, the thresholds and OnComm, Input,
// InBufferCount = 0 discarding, the taps, the loss reported from the event
// loop. The settings, the port number and the thresholds carry over from one
// opening to the next; until a transport is open the line's properties are
// those of a serial line at the settings' rate.
//
// A transport that loses its line and does not come back by itself (a
// serial device) closes the port: kEvPortLost, lastError() its reason. One
// that comes back (over TCP) leaves the port open: the loss is reported
// likewise and the next frame handed over opens the transport again, at most
// once a second at first and, while it keeps failing, at most every 2, 4, 8
// and then 10 s. A frame handed over while the transport opens goes out once
// it is open; its reply window counts from the hand-over.
class CommControl : public SerialControl {
    Q_OBJECT
public:
    // What the control buffers at most; more is dropped, or left with the
    // system where the transport can (a serial device).
    static constexpr qsizetype kReadBufferCap = 4096;
    static constexpr int kFirstBackoffMs = 1000;
    static constexpr int kLongestBackoffMs = 10000;

    // The transports that live in modules come from sources; without them an
    // opening over TCP fails and says so.
    explicit CommControl(PortMap map, TransportSources sources = {}, QObject* parent = nullptr);
    ~CommControl() override;

    // How long opening the port waits for a transport that opens in the
    // background (0, the default: not at all, and a failure is reported as a
    // loss). The command-line tool waits a bounded time so that a refused
    // connection fails the opening.
    void setOpenWaitMs(int ms) { m_openWaitMs = ms; }

    bool setCommPort(int n) override;
    int commPort() const override { return m_commPort; }
    bool setSettings(const QString& settings) override;
    QString settings() const override;
    int lineRate() const override { return m_settings.rate; }
    core::CharacterTime characterTimeUs() const override;
    core::ReplyEnd replyEnd() const override;
    bool reconnects() const override;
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
    void setTapHint(int bytes) override;
    void fetchPending() override;

    // Unread bytes held now (what a read of InBufferCount gives), including
    // any the transport holds back for the next wake-up.
    qsizetype inBufferCount();
    // The transport of the open port (or of the last one lost); none while
    // the port is closed.
    Transport* transport() const { return m_transport.get(); }

private:
    // Tells the transport what the receive event and the tap observer wait for.
    void updateReceive();
    // Lets go of the transport; deleted from the event loop, as closing may
    // come from inside one of its own signals.
    void dropTransport();
    void onOpened();
    void onArrived(const QByteArray& bytes, qint64 atUs);
    void onLost(const QString& reason);

    PortMap m_map;
    TransportSources m_sources;
    std::unique_ptr<Transport> m_transport;
    int m_commPort = 1;
    LineSettings m_settings{9600, 'N', 8, 1};
    bool m_open = false;
    int m_openWaitMs = 0;
    int m_threshold = 0;
    int m_tapHint = 1;
    int m_event = 0;
    QString m_error;
    QByteArray m_buffer;
    QByteArray m_held; // handed over while the transport opens
    int m_backoffMs = kFirstBackoffMs;
    QElapsedTimer m_sinceLoss; // valid while the transport is down after a loss
};

} // namespace serial
