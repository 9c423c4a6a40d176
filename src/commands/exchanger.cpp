// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchanger.h"

#include "checks.h"
#include "linequeue.h"
#include "monitor.h"
#include "sendsequence.h"
#include "serial/serialcontrol.h"

#include "core/linetiming.h"

#include <algorithm>
#include <cmath>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <utility>

namespace commands {

Exchanger::Exchanger(LineClient& client, Monitor& monitor, QObject* parent)
    : QObject(parent), m_comm(client), m_monitor(monitor) {
    connect(&m_monitor, &Monitor::exchangeClosed, this, &Exchanger::onClosed);
    connect(&m_comm, &serial::SerialControl::OnComm, this, &Exchanger::onComm);
    connect(&m_comm, &LineClient::requestWritten, this, &Exchanger::onWritten);
    connect(&m_comm, &LineClient::requestDropped, this, &Exchanger::onDropped);
    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pauseTimer, &QTimer::timeout, this, [this] {
        if (m_pausing)
            end(*m_pausing);
    });
}

// The request waiting for the line went out: the next exchange closed is
// its own, one request being on the line at a time.
Exchanger::Wait* Exchanger::awaitingWrite() const {
    for (Wait* w = m_wait; w; w = w->outer)
        if (w->awaitingClose && !w->written)
            return w;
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
    for (Wait* w = m_wait; w; w = w->outer) {
        if (!w->awaitingClose || !w->written)
            continue;
        w->awaitingClose = false;
        w->closed = result;
        end(*w);
    }
}

// A lost port never answers: every wait ends at once rather than at its
// response timeout.
void Exchanger::onComm() {
    if (m_comm.commEvent() != serial::kEvPortLost)
        return;
    for (Wait* w = m_wait; w; w = w->outer) {
        w->portLost = true;
        end(*w);
    }
}

void Exchanger::end(Wait& wait) {
    wait.ended = true;
    if (wait.loop)
        wait.loop->quit();
}

// Under a running event loop (the window's) the wait is a nested QEventLoop,
// so that quitting the application ends it as it ends every loop. With none
// running (the command-line tool, where nothing quits a loop) the events are
// turned here until the wait ends: that spares what leaving a nested loop
// costs, a wake-up of the dispatcher and a spurious turn of the next loop,
// twice a poll.
void Exchanger::run(Wait& wait) {
    wait.outer = m_wait;
    m_wait = &wait;
    if (QThread::currentThread()->loopLevel() > 0) {
        QEventLoop loop;
        wait.loop = &loop;
        if (!wait.ended)
            loop.exec();
        wait.loop = nullptr;
    } else {
        while (!wait.ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_wait = wait.outer;
}

ExchangeOutcome Exchanger::exchange(core::RequestKind kind, const core::Frame& frame) {
    return exchange(kind, frame, m_retries);
}

ExchangeOutcome Exchanger::exchange(core::RequestKind kind, const core::Frame& frame, int retries) {
    const core::Frame request = core::checksummed(frame);
    const QByteArray bytes = bytesOf(request);
    ExchangeOutcome outcome;
    for (;;) {
        if (m_stopped) {
            outcome.status = ExchangeStatus::Stopped;
            return outcome;
        }
        if (m_comm.queue().heldElsewhere(m_comm)) {
            outcome.status = ExchangeStatus::LineHeld;
            return outcome;
        }
        prepareReceive(m_comm);
        m_lastWritten = false;
        // Named to the monitor first, so that its exchange is open the moment
        // the bytes are written: nobody can write over it from then on.
        m_monitor.expect(kind, request);
        if (!m_comm.output(bytes)) {
            outcome.status = ExchangeStatus::NotSent;
            return outcome;
        }
        ++outcome.attempts;
        Wait wait;
        wait.awaitingClose = true;
        // Written at once, the exchange is open now, or it never opens.
        wait.written = std::exchange(m_lastWritten, false);
        if (wait.written && !m_monitor.exchangeOpen()) {
            outcome.status = ExchangeStatus::NotSent;
            return outcome;
        }
        run(wait);
        // What arrived belongs to this exchange: the next one starts clean.
        m_comm.input();

        const std::optional<core::ExchangeResult>& closed = wait.closed;
        if (!closed) {
            outcome.status = wait.portLost  ? ExchangeStatus::PortLost
                             : wait.dropped ? ExchangeStatus::NotSent
                                            : ExchangeStatus::Stopped;
            return outcome;
        }
        emit attempted(*closed);
        outcome.status = ExchangeStatus::Done;
        outcome.result = *closed;
        const core::Verdict v = closed->judgement.verdict;
        if (v == core::Verdict::Ok || v == core::Verdict::Exception || outcome.attempts > retries)
            return outcome;
    }
}

bool Exchanger::pause(int ms) {
    if (m_stopped)
        return false;
    Wait wait;
    if (m_pausing) {
        // A pause inside another pause's wait: a timer of its own.
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [&wait] { end(wait); });
        timer.start(ms);
        run(wait);
        return !m_stopped;
    }
    m_pausing = &wait;
    m_pauseTimer.start(ms);
    run(wait);
    m_pauseTimer.stop();
    m_pausing = nullptr;
    return !m_stopped;
}

Drained Exchanger::drain(int limitMs) {
    Drained d;
    m_comm.fetchPending();
    d.bytes = m_comm.input();
    if (m_stopped)
        return d;
    const int quietMs = static_cast<int>(std::ceil(core::quietLineUs(m_comm.lineRate()) / 1000.0));
    QElapsedTimer since;
    since.start();
    Wait wait;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setTimerType(Qt::PreciseTimer);
    connect(&quiet, &QTimer::timeout, this, [&wait] { end(wait); });
    // Each byte starts the silence again, within the limit.
    const QMetaObject::Connection arriving = connect(
        &m_comm, &serial::SerialControl::bytesArrived, this, [&](const QByteArray&, qint64 atUs) {
            d.lastByteUs = atUs;
            quiet.start(std::clamp(limitMs - static_cast<int>(since.elapsed()), 0, quietMs));
        });
    quiet.start(std::min(quietMs, limitMs));
    run(wait);
    disconnect(arriving);
    m_comm.fetchPending();
    d.bytes += m_comm.input();
    return d;
}

void Exchanger::stop() {
    m_stopped = true;
    for (Wait* w = m_wait; w; w = w->outer)
        end(*w);
}

ExchangeOutcome readMeasurement(Exchanger& exchanger, int station, core::MeasurementRead read) {
    read.station = static_cast<std::uint8_t>(station);
    return exchanger.exchange(core::RequestKind::MeasurementRead, core::measurementReadBytes(read));
}

} // namespace commands
