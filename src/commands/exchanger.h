// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/exchange.h"
#include "core/frames.h"
#include "core/requests.h"
#include "core/task.h"
#include "serial/lineengine.h"

#include <coroutine>
#include <optional>
#include <QObject>
#include <QTimer>
#include <vector>

namespace commands {

// How an exchange ended.
enum class ExchangeStatus {
    Done,     // the exchange closed; its result says how
    Stopped,  // stop() ended the wait (or came before the request went out)
    NotSent,  // the port is closed or refused the bytes
    PortLost, // the port went away while the reply was awaited
    LineHeld, // another client holds the line (a scan, say): nothing was sent
};

struct ExchangeOutcome {
    ExchangeStatus status = ExchangeStatus::NotSent;
    // The last attempt's, when Done; when NotSent or PortLost, the engine's
    // outcome of the request (the verdict NotSent and the line's reason).
    core::ExchangeResult result;
    int attempts = 0; // requests written

    bool done() const { return status == ExchangeStatus::Done; }
    bool ok() const { return done() && result.ok(); }
};

// Bytes taken off the line outside any exchange.
struct Drained {
    QByteArray bytes;
    // Monotonic time (µs) of the last byte seen arriving; 0 when every byte
    // was waiting in the receive buffer already.
    qint64 lastByteUs = 0;
};

// The active exchange path over one line: a request out, its outcome as the
// engine judged it, with retries. Unlike the window's specified send
// sequences it waits for the answer, as a task (core::Task) that returns to
// the event loop meanwhile: no nested event loop, so the line, the timers and
// every window go on on every platform. It never leaves bytes behind for the
// next exchange. Its requests go through its client of the line's engine:
// each waits there for the line, and its reply window opens when it is
// written. A task that waited for an exchange goes on once the engine has
// settled after the close (every observer told, the next request written);
// one that paused, at the pause's end.
class Exchanger : public QObject {
    Q_OBJECT
public:
    explicit Exchanger(serial::LineClient& client, QObject* parent = nullptr);

    serial::LineClient& comm() { return m_comm; }

    // How often a failed exchange is repeated (a refusal, the exception
    // verdict, never is). 0 by default.
    void setRetries(int retries) { m_retries = retries; }

    // Empties the receive side, checksums the frame and hands it to the
    // engine, waits until it is written and the engine closes its exchange
    // (reply complete and quiet, or the response timeout), then takes what
    // the buffer holds. Repeats up to retries times while the verdict is a
    // failure other than an exception. While another client holds the line
    // it sends nothing (LineHeld): waiting there could wait on a tool that
    // runs below this call.
    core::Task<ExchangeOutcome> exchange(core::RequestKind kind, core::Frame frame);
    core::Task<ExchangeOutcome> exchange(core::RequestKind kind, core::Frame frame, int retries);
    // The same for a request of any length already closed by its CRC (or
    // sent as it is, a frame typed by hand).
    core::Task<ExchangeOutcome> exchangeBytes(core::RequestKind kind, QByteArray request);
    core::Task<ExchangeOutcome> exchangeBytes(core::RequestKind kind, QByteArray request,
                                              int retries);

    // Waits ms milliseconds, or until stop() or the loss of the port; false
    // when stopped. (After a loss the next exchange finds the port closed.)
    core::Task<bool> pause(int ms);

    // Waits until the line has stayed silent for core::quietLineUs at its
    // rate (at most limitMs in all, or until stop()), then takes what arrived
    // meanwhile or was waiting in the receive buffer. Before a request that
    // follows a silence, a reply still on its way is so never taken for the
    // next station's.
    core::Task<Drained> drain(int limitMs);

    // Ends the exchanges and pauses under way at once and refuses every
    // later one until resume(). Safe to call from a signal handler's notifier
    // or a button while an exchange waits.
    void stop();
    void resume() { m_stopped = false; }
    bool stopped() const { return m_stopped; }

signals:
    // Each attempt that closed, retries included.
    void attempted(const core::ExchangeResult& result);

private:
    // One wait under way, a local of the task that waits; it is known to the
    // exchanger from its making to its end, so that a task destroyed while it
    // waits is never resumed.
    struct Wait {
        explicit Wait(Exchanger& exchanger);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

        // Suspends the task until the wait ends (at once when it has).
        bool await_ready() const noexcept { return ended; }
        void await_suspend(std::coroutine_handle<> h) noexcept { waiter = h; }
        void await_resume() const noexcept {}

        Exchanger& exchanger;
        quint64 id = 0;
        bool ended = false;
        bool awaitingClose = false; // ends at its request's closed exchange
        bool written = false;       // its request went out on the line
        bool dropped = false;       // its request waited and could not go out
        std::optional<core::ExchangeResult> closed;
        bool portLost = false;
        bool atSettle = false; // resumes at the engine's next settled()
        std::coroutine_handle<> waiter;
    };
    // How a task whose wait ended goes on: from the event loop; once the
    // engine has settled after the close it waited for; or at once, from a
    // timer of the exchanger's own whose slot has nothing left to do.
    enum class Resume { Later, AtSettle, Now };
    void end(Wait& wait, Resume how = Resume::Later);
    void resumeSettled();
    void onClosed(const core::ExchangeResult& result);
    void onComm();
    void onWritten();
    void onDropped();
    Wait* awaitingWrite() const;
    // The engine's not-sent outcome of the request just refused or lost.
    core::ExchangeResult takeNotSent(core::RequestKind kind, const QByteArray& request);

    serial::LineClient& m_comm;
    int m_retries = 0;
    bool m_stopped = false;
    std::vector<Wait*> m_waits; // oldest first
    quint64 m_lastWaitId = 0;
    bool m_lastWritten = false; // the request just handed over went out at once
    // A poll pauses between every two exchanges: the timer is made once.
    QTimer m_pauseTimer;
    Wait* m_pausing = nullptr; // the pause m_pauseTimer ends
    // The engine told this client's request as not sent (refused, or its
    // line lost while the reply was awaited).
    std::optional<core::ExchangeResult> m_notSent;
};

// The measurement read `read`, sent to `station` in place of its own.
core::Task<ExchangeOutcome> readMeasurement(Exchanger& exchanger, int station,
                                            core::MeasurementRead read);

} // namespace commands
