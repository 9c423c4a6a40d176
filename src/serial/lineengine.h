// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/exchange.h"
#include "serialcontrol.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <QTimer>
#include <vector>

namespace serial {

class LineClient;

// How one exchange on the line ended, as the engine tells it to the client
// whose request it was and to every observer.
struct Outcome {
    core::ExchangeResult result;
    qint64 closedUs = 0; // monotonic time of the close
    // A read meant to get no reply got none (the old address after an
    // address change): no failure.
    bool expectedSilence = false;
    // The client whose request it was; null for a request written by nobody
    // the engine knows (never on a line that only the engine writes).
    const LineClient* client = nullptr;
};

// The one exchange engine of a line, and the only writer on it. Every
// client — the window's own handlers, the bus view's poll, the tools that
// exchange requests of their own, the command line — talks to the line
// through a LineClient of its own; the engine decides when its bytes go out,
// judges what comes back and tells the outcome to the client that asked:
//
// - One request on the line at a time, and one state: idle, or waiting for
//   the reply of the request on the line. A request's reply window opens when
//   its bytes are written (a request named by expect() before it goes out
//   waits for the line). The exchange closes at its deadline (the reply whole
//   and quiet, or the response timeout) or when its own client writes again;
//   the reply is judged by the request table there (core::ExchangeCollector)
//   and exchangeClosed() tells the outcome, naming the client. Bytes that
//   arrive with no request open are gathered up to a silence and told by
//   unsolicited(). Neither a reply nor such a block grows past the longest
//   frame (core::kLongestRtuFrame): a line that never goes quiet (a flood)
//   is judged a frame at a time, and its exchange closes there.
// - Over a line whose frames travel in packets and end by silence (RTU over
//   TCP: no transaction id says whose reply it is), an exchange that closed
//   at its timeout with nothing whole may still get its reply: the line then
//   waits for it, up to the response timeout again, and the next request goes
//   out once it has come (a block of bytes gathered, told by unsolicited())
//   or that time has passed. A late reply is so never taken for the next
//   request's.
// - A request is written when the line is free: no exchange open, no other
//   client holding the line, no late reply awaited. Otherwise it waits, in the order the clients
//   asked; a client that asks again before its turn replaces what it had
//   waiting (the newest request of the window's fields is the one that
//   counts). A client alone on the line writes at once, even over its own
//   exchange still open, as a comm control would.
// - The receive side belongs to the client whose request is on the line, and
//   otherwise to the first client made (the home client: the window, whose
//   receive handler decodes whatever block arrives). The owner's receive
//   settings (threshold, input mode and length, Input, InBufferCount) reach
//   the line unchanged; another client's threshold is kept for it and armed
//   when its request goes out, and it hears no bytes and no receive event
//   meanwhile (its other receive settings are the same on every client: the
//   binary mode, the whole buffer). Whatever the line holds when the receive
//   side changes hands is dropped: it was the old owner's.
// - A hold gives one client the line for a sequence of exchanges (a scan, a
//   commissioning record): other clients' requests wait until it ends, and
//   their port, rate and open/close changes are kept and made then, so that
//   nothing changes the line under the holder.
// - A lost port is told to every client. A request that cannot be written
//   (the line is away, or the port refused it) is told as an exchange that
//   closed with the verdict NotSent and the line's reason, once its kind is
//   named; so is the exchange open when the line goes, whose reply cannot
//   come. Every observer thus sees one outcome for each request asked.
//
// The taps (frameWritten, bytesArrived) of the line reach every client.
// Observers (the traffic monitor, the recorder, the bus view) watch the
// signals and decide nothing about the line.
class LineEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultResponseTimeoutMs = 1000;

    explicit LineEngine(SerialControl& line, QObject* parent = nullptr);
    ~LineEngine() override;

    SerialControl& line() { return m_line; }

    // A client of the line, kept as long as the engine. The first one made is
    // the home client.
    LineClient& addClient();

    // The frame just written, or the next one written that equals it, is a
    // request of this kind: its exchange opens at its write. Every client
    // names its requests so (the window's session does it for its handlers).
    // Named after its write was refused, it is told as not sent.
    void expect(core::RequestKind kind, const QByteArray& frame);

    // The response timeout; each exchange waits at least as long as the
    // device's reply needs on the line at the current rate plus 3.5
    // characters, whatever is set here. On a line without a character time
    // (over TCP) it counts from the write, and the round trip is the
    // socket's: from the write to the reply's arrival.
    void setResponseTimeoutMs(int ms) { m_timeoutMs = ms; }
    int responseTimeoutMs() const { return m_timeoutMs; }

    // While on, the exchanges opened are reads meant to get no reply: one
    // that gets none is told with expectedSilence.
    void expectSilence(bool on) { m_silenceExpected = on; }

    // True while a request is on the line and its exchange has not closed.
    bool exchangeOpen() const { return m_exchange.active(); }

    // Holding the line for one client, for as long as the object lives.
    class Hold {
    public:
        Hold(LineEngine& queue, LineClient& client);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        LineEngine& m_queue;
        LineClient& m_client;
    };
    // The client holding the line, nullptr when none does.
    const LineClient* holder() const { return m_holder; }
    // True when a client other than `client` holds the line.
    bool heldElsewhere(const SerialControl& client) const;

signals:
    // A hold began or ended.
    void holdChanged();
    // A frame went out on the line, at atUs (monotonic); whatever exchange
    // was open has closed before.
    void written(const QByteArray& bytes, qint64 atUs);
    // An exchange closed.
    void exchangeClosed(const serial::Outcome& outcome);
    // Bytes that came with no exchange open (or past the longest reply), up
    // to a silence, or cut at core::kLongestRtuFrame while the line went on
    // (goesOn): the next block continues them.
    void unsolicited(const QByteArray& bytes, bool goesOn);
    // The engine has done everything an exchange's close leads to (the
    // receive side handed back, the next waiting request written), and
    // touches nothing of its own after this signal: a client may write again
    // from inside the call, or end what made the engine.
    void settled();

private:
    friend class LineClient;

    bool submit(LineClient& client, const QByteArray& bytes);
    bool mayWrite(const LineClient& client) const;
    bool write(LineClient& client, const QByteArray& bytes);
    void pump();
    void giveReceiveSide(LineClient* client);
    void onLineComm();
    void hold(LineClient& client);
    void release(LineClient& client);

    // The exchange's own state machine, driven by the line's taps.
    void onWritten(const QByteArray& bytes, qint64 atUs);
    void onArrived(const QByteArray& chunk, qint64 atUs);
    void open(core::RequestKind kind, const QByteArray& frame, bool silent);
    void schedule();
    void onDeadline();
    void closeExchange(qint64 nowUs);
    void closeUnsolicited();
    // A client's request could not be written: told as not sent when its
    // kind is known (named before), else kept until it is named.
    void refused(const LineClient& client, const QByteArray& bytes);
    void tellNotSent(const LineClient* client, core::RequestKind kind, const QByteArray& frame);
    // A late reply may still come to an exchange closed at its timeout.
    bool repliesCanBeLate() const;
    void endLateWait();

    SerialControl& m_line;
    std::vector<std::unique_ptr<LineClient>> m_clients;
    LineClient* m_owner = nullptr;  // the receive side
    LineClient* m_sender = nullptr; // who wrote the request on the line last
    LineClient* m_holder = nullptr;
    int m_holds = 0;                   // nested holds of m_holder
    std::deque<LineClient*> m_waiting; // clients with a request waiting, in order
    bool m_writing = false;            // inside the line's output

    int m_timeoutMs = kDefaultResponseTimeoutMs;
    core::ExchangeCollector m_exchange;
    core::UnsolicitedCollector m_unsolicited;
    const LineClient* m_exchangeClient = nullptr; // whose exchange is open
    bool m_exchangeSilent = false;                // the open exchange was opened so
    bool m_silenceExpected = false;
    // Refused, its kind not yet named (the window's handlers name a request
    // after handing it over).
    QByteArray m_refusedFrame;
    const LineClient* m_refusedClient = nullptr;
    QByteArray m_pendingFrame; // written, its kind not yet named
    qint64 m_pendingUs = 0;
    const LineClient* m_pendingClient = nullptr;
    // Named, not yet written; a few at most (a client waiting for the line
    // has one request waiting, the newest).
    struct Expected {
        core::RequestKind kind;
        QByteArray frame;
        bool silent;
    };
    static constexpr std::size_t kExpectedKept = 4;
    std::deque<Expected> m_expected;
    QTimer m_deadline;
    qint64 m_dueUs = -1; // what m_deadline was last started for
    // Running while the line waits for the late reply of an exchange closed
    // at its timeout; no request goes out meanwhile.
    QTimer m_lateWait;
};

// One client's view of the line: the serial control it talks to. Port, rate,
// timing and the taps are the line's; the receive side and the writes go
// through the engine (see LineEngine).
class LineClient : public SerialControl {
    Q_OBJECT
public:
    ~LineClient() override;

    LineEngine& engine() { return m_queue; }
    // True when this client's request waits for the line.
    bool waiting() const { return !m_pending.isEmpty(); }

    bool setCommPort(int n) override;
    int commPort() const override;
    bool setSettings(const QString& settings) override;
    QString settings() const override;
    int lineRate() const override;
    core::CharacterTime characterTimeUs() const override;
    core::ReplyEnd replyEnd() const override;
    bool reconnects() const override;
    bool lineAway() const override;
    bool portOpen() const override;
    bool setPortOpen(bool open) override;
    bool setInputMode(int mode) override;
    bool setInputLen(int len) override;
    bool setInBufferCount(int count) override;
    bool setOutBufferCount(int count) override;
    bool setRThreshold(int n) override;
    int rThreshold() const override;
    bool setSThreshold(int n) override;
    // Writes at once when the line is free, else keeps the bytes until it is
    // (true: they will go out; see requestWritten and requestDropped).
    bool output(const QByteArray& bytes) override;
    QByteArray input() override;
    int commEvent() const override { return m_event; }
    QString lastError() const override;
    void setTapHint(int bytes) override;
    void fetchPending() override;

signals:
    // This client's bytes went out on the line (at once or after waiting).
    void requestWritten(const QByteArray& bytes);
    // Bytes that waited could not be written (the line refused them).
    void requestDropped(const QByteArray& bytes);

private:
    friend class LineEngine;
    explicit LineClient(LineEngine& queue);
    bool owns() const { return m_queue.m_owner == this; }
    // While another client holds the line, changes of the port are kept for
    // its end; true when `change` was kept so.
    bool deferred(std::function<bool(SerialControl&)> change);
    void applyDeferred();
    void raise(int event);

    LineEngine& m_queue;
    SerialControl& m_line;
    QByteArray m_pending;
    int m_threshold = 0;
    int m_event = 0;
    // Port changes kept during another client's hold, and what they leave.
    std::vector<std::function<bool(SerialControl&)>> m_deferred;
    std::optional<int> m_deferredPort;
    std::optional<QString> m_deferredSettings;
    std::optional<bool> m_deferredOpen;
};

} // namespace serial
