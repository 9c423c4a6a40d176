// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchanger.h"

#include "checks.h"
#include "sendsequence.h"
#include "serial/lineengine.h"
#include "serial/serialcontrol.h"

#include "core/linetiming.h"

#include <algorithm>
#include <cmath>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace commands {

Exchanger::Exchanger(serial::LineClient& client, QObject* parent)
    : QObject(parent), m_comm(client) {
    // Only the outcomes of this client's own requests end its waits.
    connect(&client.engine(), &serial::LineEngine::exchangeClosed, this,
            [this](const serial::Outcome& o) {
                if (o.client == &m_comm)
                    onClosed(o.result);
            });
    connect(&client.engine(), &serial::LineEngine::settled, this, &Exchanger::resumeSettled);
    connect(&m_comm, &serial::SerialControl::OnComm, this, &Exchanger::onComm);
    connect(&m_comm, &serial::LineClient::requestWritten, this, &Exchanger::onWritten);
    connect(&m_comm, &serial::LineClient::requestDropped, this, &Exchanger::onDropped);
    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pauseTimer, &QTimer::timeout, this, [this] {
        if (m_pausing)
            end(*m_pausing, Resume::Now);
    });
}

Exchanger::Wait::Wait(Exchanger& e) : exchanger(e), id(++e.m_lastWaitId) {
    exchanger.m_waits.push_back(this);
}

Exchanger::Wait::~Wait() {
    std::vector<Wait*>& waits = exchanger.m_waits;
    waits.erase(std::remove(waits.begin(), waits.end(), this), waits.end());
    if (exchanger.m_pausing == this)
        exchanger.m_pausing = nullptr;
}

// The request waiting for the line went out: the next exchange closed is
// its own, one request being on the line at a time.
Exchanger::Wait* Exchanger::awaitingWrite() const {
    for (auto w = m_waits.rbegin(); w != m_waits.rend(); ++w)
        if ((*w)->awaitingClose && !(*w)->written)
            return *w;
    return nullptr;
}

void Exchanger::onWritten() {
    if (Wait* w = awaitingWrite())
        w->written = true;
    else
        m_lastWritten = true;
}

void Exchanger::onDropped() {
    if (Wait* w = awaitingWrite()) {
        w->dropped = true;
        end(*w);
    }
}

void Exchanger::onClosed(const core::ExchangeResult& result) {
    if (result.judgement.verdict == core::Verdict::NotSent) {
        // Refused (the wait ends as its write is dropped, or never began), or
        // its line lost while the reply was awaited.
        m_notSent = result;
        for (Wait* w : std::vector<Wait*>(m_waits)) {
            if (!w->awaitingClose || !w->written)
                continue;
            w->awaitingClose = false;
            w->portLost = true;
            end(*w);
        }
        return;
    }
    for (Wait* w : std::vector<Wait*>(m_waits)) {
        if (!w->awaitingClose || !w->written)
            continue;
        w->awaitingClose = false;
        w->closed = result;
        end(*w, Resume::AtSettle);
    }
}

// A lost port never answers: every wait ends at once rather than at its
// response timeout.
void Exchanger::onComm() {
    if (m_comm.commEvent() != serial::kEvPortLost)
        return;
    for (Wait* w : std::vector<Wait*>(m_waits)) {
        w->portLost = true;
        end(*w);
    }
}

// The task goes on once the event that ended its wait has been handled to
// its end (the monitor's signals, the queue's next request), as it would
// after a nested loop had quit. A wait destroyed meanwhile, its task with
// it, is not resumed.
void Exchanger::end(Wait& wait, Resume how) {
    if (wait.ended)
        return;
    wait.ended = true;
    if (how == Resume::Now) {
        // The wait may end with the task's frame: it is not touched after.
        if (wait.waiter)
            std::exchange(wait.waiter, {}).resume();
        return;
    }
    if (how == Resume::AtSettle) {
        wait.atSettle = true;
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, w = &wait, id = wait.id] {
            const bool alive = std::find(m_waits.begin(), m_waits.end(), w) != m_waits.end();
            if (alive && w->id == id && w->waiter)
                std::exchange(w->waiter, {}).resume();
        },
        Qt::QueuedConnection);
}

// Each resumed task may start or end other waits: the next is looked for
// afresh.
void Exchanger::resumeSettled() {
    // A task's end may destroy this exchanger.
    const QPointer<Exchanger> alive(this);
    while (alive) {
        const auto due = std::find_if(m_waits.begin(), m_waits.end(),
                                      [](const Wait* w) { return w->atSettle && w->waiter; });
        if (due == m_waits.end())
            return;
        (*due)->atSettle = false;
        std::exchange((*due)->waiter, {}).resume();
    }
}

core::Task<ExchangeOutcome> Exchanger::exchange(core::RequestKind kind, core::Frame frame) {
    return exchange(kind, frame, m_retries);
}

core::Task<ExchangeOutcome> Exchanger::exchange(core::RequestKind kind, core::Frame frame,
                                                int retries) {
    return exchangeBytes(kind, core::bytesOf(core::checksummed(frame)), retries);
}

core::Task<ExchangeOutcome> Exchanger::exchangeBytes(core::RequestKind kind, QByteArray request) {
    return exchangeBytes(kind, std::move(request), m_retries);
}

core::Task<ExchangeOutcome> Exchanger::exchangeBytes(core::RequestKind kind, QByteArray bytes,
                                                     int retries) {
    ExchangeOutcome outcome;
    for (;;) {
        if (m_stopped) {
            outcome.status = ExchangeStatus::Stopped;
            co_return outcome;
        }
        if (m_comm.engine().heldElsewhere(m_comm)) {
            outcome.status = ExchangeStatus::LineHeld;
            co_return outcome;
        }
        prepareReceive(m_comm);
        m_lastWritten = false;
        m_notSent.reset();
        // Named to the engine first, so that its exchange is open the moment
        // the bytes are written: nobody can write over it from then on.
        m_comm.engine().expect(kind, bytes);
        if (!m_comm.output(bytes)) {
            outcome.status = ExchangeStatus::NotSent;
            outcome.result = takeNotSent(kind, bytes);
            co_return outcome;
        }
        ++outcome.attempts;
        Wait wait(*this);
        wait.awaitingClose = true;
        // Written at once, the exchange is open now, or it never opens.
        wait.written = std::exchange(m_lastWritten, false);
        if (wait.written && !m_comm.engine().exchangeOpen()) {
            outcome.status = ExchangeStatus::NotSent;
            co_return outcome;
        }
        co_await wait;
        // What arrived belongs to this exchange: the next one starts clean.
        m_comm.input();

        if (!wait.closed) {
            outcome.status = wait.portLost  ? ExchangeStatus::PortLost
                             : wait.dropped ? ExchangeStatus::NotSent
                                            : ExchangeStatus::Stopped;
            if (outcome.status != ExchangeStatus::Stopped)
                outcome.result = takeNotSent(kind, bytes);
            co_return outcome;
        }
        emit attempted(*wait.closed);
        outcome.status = ExchangeStatus::Done;
        outcome.result = std::move(*wait.closed);
        const core::Verdict v = outcome.result.judgement.verdict;
        if (v == core::Verdict::Ok || v == core::Verdict::Exception || outcome.attempts > retries)
            co_return outcome;
    }
}

core::ExchangeResult Exchanger::takeNotSent(core::RequestKind kind, const QByteArray& request) {
    if (m_notSent)
        return std::move(*std::exchange(m_notSent, std::nullopt));
    // Refused before the engine had its kind (a port closed by its owner).
    core::ExchangeResult r;
    r.kind = kind;
    r.request = request;
    r.judgement = {core::Verdict::NotSent};
    r.reason = m_comm.lastError();
    return r;
}

core::Task<bool> Exchanger::pause(int ms) {
    if (m_stopped)
        co_return false;
    Wait wait(*this);
    if (m_pausing) {
        // A pause beside another pause: a timer of its own.
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this, &wait] { end(wait); });
        timer.start(ms);
        co_await wait;
        co_return !m_stopped;
    }
    m_pausing = &wait;
    m_pauseTimer.start(ms);
    co_await wait;
    m_pauseTimer.stop();
    m_pausing = nullptr;
    co_return !m_stopped;
}

namespace {

// A connection that ends with the scope that made it (a task's frame too,
// should the task be destroyed while it waits).
struct ScopedConnection {
    QMetaObject::Connection c;
    ~ScopedConnection() { QObject::disconnect(c); }
};

} // namespace

core::Task<Drained> Exchanger::drain(int limitMs) {
    Drained d;
    m_comm.fetchPending();
    d.bytes = m_comm.input();
    if (m_stopped)
        co_return d;
    const int quietMs = static_cast<int>(std::ceil(core::quietLineUs(m_comm.lineRate()) / 1000.0));
    QElapsedTimer since;
    since.start();
    Wait wait(*this);
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setTimerType(Qt::PreciseTimer);
    connect(&quiet, &QTimer::timeout, this, [this, &wait] { end(wait); });
    {
        // Each byte starts the silence again, within the limit.
        const ScopedConnection arriving{connect(
            &m_comm, &serial::SerialControl::bytesArrived, this,
            [&](const QByteArray&, qint64 atUs) {
                d.lastByteUs = atUs;
                quiet.start(std::clamp(limitMs - static_cast<int>(since.elapsed()), 0, quietMs));
            })};
        quiet.start(std::min(quietMs, limitMs));
        co_await wait;
    }
    m_comm.fetchPending();
    d.bytes += m_comm.input();
    co_return d;
}

void Exchanger::stop() {
    m_stopped = true;
    for (Wait* w : std::vector<Wait*>(m_waits))
        end(*w);
}

core::Task<ExchangeOutcome> readMeasurement(Exchanger& exchanger, int station,
                                            core::MeasurementRead read) {
    read.station = static_cast<std::uint8_t>(station);
    return exchanger.exchange(core::RequestKind::MeasurementRead, core::measurementReadBytes(read));
}

} // namespace commands
