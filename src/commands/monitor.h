// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/exchange.h"
#include "core/exchangestats.h"
#include "core/trafficlog.h"
#include "linequeue.h"

#include <deque>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace commands {

class Session;
}
namespace serial {
class SerialControl;
}

namespace commands {

// One frame on the line as the traffic monitor and the traffic log show it:
// a request written (TX), a reply or stray bytes received (RX) with their
// verdict and round trip, or a request that got nothing (a timeout, no bytes).
struct TrafficEvent {
    QDateTime time; // local time of the frame's last byte
    core::Direction direction = core::Direction::Tx;
    QByteArray bytes;
    std::optional<core::Verdict> verdict; // none on a TX line
    int exceptionCode = 0;
    std::optional<double> rttMs;
    // A read meant to get no reply got none (the old address after an
    // address change): no failure.
    bool expectedSilence = false;
};

// Watches a line without touching it: every frame the serial control writes
// and every byte it receives (through its taps), paired into exchanges and
// judged by the request table. It never reads from the receive buffer, so the
// receive event, its threshold and Input stay exactly as they are. Whoever
// writes a request names its kind through expect(); a session does that by
// itself for the monitor that watches it. A line queue that watches it lets
// the next request go at each verdict (exchangeClosed).
class Monitor : public ExchangeWatch {
    Q_OBJECT
public:
    static constexpr int kDefaultResponseTimeoutMs = 1000;

    explicit Monitor(serial::SerialControl& comm, QObject* parent = nullptr);
    // Watches the session's line: its serial control and the requests it writes.
    explicit Monitor(Session& session, QObject* parent = nullptr);

    // The frame just written is a request of this kind: an exchange opens.
    // Named before it is written (it waits for the line), the exchange opens
    // when the frame goes out.
    void expect(core::RequestKind kind, const core::Frame& frame);

    // The response timeout; each exchange waits at least as long as the
    // device's reply needs on the line at the current rate plus 3.5
    // characters, whatever is set here. On a line without a character time
    // (over TCP) it counts from the write, and the round trip is the
    // socket's: from the write to the reply's arrival.
    void setResponseTimeoutMs(int ms) { m_timeoutMs = ms; }
    int responseTimeoutMs() const { return m_timeoutMs; }

    // While on, the exchanges opened are reads meant to get no reply: one
    // that gets none is no failure, is not counted in stats() and is marked
    // as expectedSilence in its traffic.
    void expectSilence(bool on) { m_silenceExpected = on; }
    // The exchange closed last was such a read, and got no reply.
    bool lastWasExpectedSilence() const { return m_lastSilent; }

    // Listening to active uploads ("监听上传"). While on, the bytes that
    // arrive with no request outstanding are cut into frames
    // (core::splitUploads); each frame is a traffic row of its own with its
    // judgement as an upload, and each good upload is told by uploadHeard()
    // as a reading without a round trip. Off, such bytes are one row judged
    // as stray bytes, and no reading. Nothing is ever written on the line
    // for it.
    void setListening(bool on);
    bool isListening() const { return m_listening; }
    // While listening, only this station's good uploads are told (1..247), or
    // every station's (0). The others' are rows all the same.
    void setUploadStation(int address) { m_uploadStation = address; }
    int uploadStation() const { return m_uploadStation; }

    const core::ExchangeStats& stats() const { return m_stats; }
    void resetStats() { m_stats.reset(); }
    // The exchange closed last.
    const std::optional<core::ExchangeResult>& last() const { return m_last; }
    bool exchangeOpen() const override { return m_exchange.active(); }

signals:
    void traffic(const commands::TrafficEvent& event);
    // A measurement read closed: its reading (values only when it was ok).
    void reading(const core::Reading& reading);
    // While listening, a good active upload was heard: its station's reading.
    void uploadHeard(const core::Reading& reading);
    void listeningChanged(bool on);

private:
    void onWritten(const QByteArray& bytes, qint64 atUs);
    void open(core::RequestKind kind, const core::Frame& frame, bool silent);
    void onArrived(const QByteArray& chunk, qint64 atUs);
    void onDeadline();
    void closeExchange(qint64 nowUs);
    void closeUnsolicited();
    void hearUpload(const QByteArray& frame, const QDateTime& time);
    void schedule();
    core::CharacterTime characterTime() const;
    QDateTime wallTime(qint64 atUs) const;
    enum class Signal { Traffic, Reading };
    bool heard(Signal which) const;

    serial::SerialControl& m_comm;
    int m_timeoutMs = kDefaultResponseTimeoutMs;
    core::ExchangeCollector m_exchange;
    core::UnsolicitedCollector m_unsolicited;
    core::ExchangeStats m_stats;
    std::optional<core::ExchangeResult> m_last;
    QByteArray m_pendingFrame; // written, its kind not yet named
    // Named, not yet written; a few at most (a client waiting for the line
    // has one request waiting, the newest).
    struct Expected {
        core::RequestKind kind;
        core::Frame frame;
        bool silent;
    };
    static constexpr std::size_t kExpectedKept = 4;
    std::deque<Expected> m_expected;
    qint64 m_pendingUs = 0;
    QTimer m_deadline;
    qint64 m_dueUs = -1; // what m_deadline was last started for
    bool m_silenceExpected = false;
    bool m_exchangeSilent = false; // the open exchange was opened so
    bool m_lastSilent = false;
    bool m_listening = false;
    int m_uploadStation = 0;
};

} // namespace commands
