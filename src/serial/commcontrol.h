// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "portmap.h"
#include "serialcontrol.h"
#include "transports.h"

#include <memory>
#include <QElapsedTimer>
#include <QTimer>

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
// A transport that loses its line is opened again, the same entry of the
// same COM number (the ports/ entry looked up afresh, so a by-id link that
// points elsewhere after a replug is followed; the same URL), every
// kReopenMs while it is away, until it is back or the port is closed. The
// loss is told once (kEvPortLost, lineLost(), lastError() its reason until
// the line is back) and the return once (lineBack()). A line that does not
// come back by itself (a serial device) has its port closed while away, so
// that a query finds it closed; over TCP the port stays open and Output
// refuses frames while the line is away. A frame handed over while the
// first opening of a TCP line is under way goes out once it is open; its
// reply window counts from the hand-over.
class CommControl : public SerialControl {
    Q_OBJECT
public:
    // What the control buffers at most; more is dropped, or left with the
    // system where the transport can (a serial device).
    static constexpr qsizetype kReadBufferCap = 4096;
    // How often a line that went away is opened again: readings resume
    // within about this long of its return. An attempt over TCP that has not
    // connected by the next one is given up for it.
    static constexpr int kReopenMs = 500;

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
    bool lineAway() const override { return m_away; }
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
    // Makes the transport of the COM number's entry and opens it, waiting
    // at most waitMs; false with m_error set when it does not open.
    bool openTransport(int waitMs);
    // The line is away: another attempt to open it.
    void reopen();
    void back();
    void stopReopening();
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
    QByteArray m_held; // handed over while the transport first opens
    bool m_away = false;
    QElapsedTimer m_awaySince;
    QTimer m_reopen;
};

} // namespace serial
