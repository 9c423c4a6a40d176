// SPDX-License-Identifier: GPL-3.0-or-later
#include "buspoller.h"

#include "exchanger.h"
#include "serial/lineengine.h"
#include "serial/serialcontrol.h"

#include "core/exchange.h"
#include "core/frames.h"
#include "core/linetiming.h"

#include <algorithm>
#include <cmath>
#include <QDateTime>
#include <QTimer>

namespace commands {

namespace {

// Only reads that ended the poll come here: run() parks on a held line and carries on after a
// completed read.
BusPollEnd endOf(ExchangeStatus status) {
    switch (status) {
    case ExchangeStatus::NotSent:
        return BusPollEnd::PortClosed;
    case ExchangeStatus::PortLost:
        return BusPollEnd::PortLost;
    case ExchangeStatus::Done:
    case ExchangeStatus::Stopped:
    case ExchangeStatus::LineHeld:
        break;
    }
    return BusPollEnd::Stopped;
}

} // namespace

BusPoller::BusPoller(Exchanger& exchanger, QObject* parent)
    : QObject(parent), m_exchanger(exchanger) {
    // Runs from construction and is not restarted with a poll, so the time since a station's last
    // answer spans several polls.
    m_clock.start();
    connect(&m_exchanger.comm().engine(), &serial::LineEngine::holdChanged, this,
            &BusPoller::onHoldChanged);
}

void BusPoller::setStations(const QList<BusStation>& stations) {
    m_stations = stations;
}

int BusPoller::roundLineMs(const core::MeasurementRead& read) const {
    const core::Frame frame = core::measurementReadBytes(read);
    const double us = core::exchangeLineUs(core::RequestKind::MeasurementRead, frame,
                                           m_exchanger.comm().characterTimeUs());
    // Rounded up, so the interval is never shorter than the line needs: 15300 us for each of 3
    // stations is 45.9 ms and gives 46. An empty list gives 0.
    return int(std::ceil(us * double(m_stations.size()) / 1000.0));
}

bool BusPoller::start(const core::MeasurementRead& read, int intervalMs, int rounds) {
    if (m_running)
        return false;
    m_read = read;
    // If 100 ms are asked for and a round needs 460, the interval is 460. It is worked out once,
    // from the list as it stands now; a later setStations() does not change it.
    m_intervalMs = std::max(intervalMs, roundLineMs(read));
    m_roundLimit = rounds;
    m_rounds = 0;
    m_next = 0;
    m_round.clear();
    m_running = true;
    m_exchanger.resume();
    emit runningChanged(true);
    // A hold already in place sends no new signal, so it is picked up here.
    onHoldChanged();
    // Not inside the caller (a button's click), which then sees the poll
    // started before its first request goes out.
    QTimer::singleShot(0, this, &BusPoller::go);
    return true;
}

void BusPoller::stop() {
    if (!m_running)
        return;
    // This only asks for the end: the read or pause under way returns first, then run() calls
    // finish(). So finished() may come after stop() has returned.
    m_exchanger.stop();
    // Waiting for a hold's end, nothing of the poll runs to see the stop.
    if (m_parked)
        finish(BusPollEnd::Stopped);
}

// Also called directly wherever m_running or m_parked changes, since both take part in the answer.
// The signal goes out only when the state really differs.
void BusPoller::onHoldChanged() {
    const bool held = m_running && m_exchanger.comm().engine().heldElsewhere(m_exchanger.comm());
    if (held != m_held) {
        m_held = held;
        emit heldChanged(held);
    }
    if (!held && m_parked) {
        // Cleared before go() is queued, so another hold signal in between cannot queue it twice.
        m_parked = false;
        QTimer::singleShot(0, this, &BusPoller::go);
    }
}

void BusPoller::go() {
    // A poll that ended (or parked) is let go here; its frame is done.
    if (!m_running || (m_run.valid() && !m_run.done()))
        return;
    // The assignment destroys the previous task's frame, so it must never happen from inside
    // run(); hence go() is always reached through the event loop.
    m_run = run();
    m_run.start();
}

core::Task<> BusPoller::run() {
    while (!m_exchanger.stopped()) {
        // The list and the clock are taken afresh only at the start of a round. After a hold that
        // came at the third station m_next is still 2, and the same round goes on with its old
        // list and start time.
        if (m_next == 0) {
            m_round = m_stations;
            m_roundClock.start();
        }
        for (; m_next < m_round.size(); ++m_next) {
            const int address = m_round[m_next].address;
            const ExchangeOutcome o = co_await readMeasurement(m_exchanger, address, m_read);
            if (o.status == ExchangeStatus::LineHeld) {
                // The index is not advanced and nothing is counted, so this station is read again
                // later. Parking is noted before the hold is looked at: if it has already ended,
                // go() is queued at once instead of waiting for a signal that has passed.
                m_parked = true;
                onHoldChanged();
                co_return;
            }
            const bool unsent =
                o.status == ExchangeStatus::NotSent || o.status == ExchangeStatus::PortLost;
            // While the line is away each station's poll is told not sent and
            // the poll goes on, to go on reading once the line is back; a port
            // its owner closed ends it.
            if (!o.done() && !(unsent && m_exchanger.comm().lineAway())) {
                finish(endOf(o.status));
                co_return;
            }
            const core::ExchangeResult& r = o.result;
            // Reads not sent while the line is away arrive here too and are counted under their
            // own verdict.
            m_stats.add(address, r.judgement.verdict, r.rttMs);
            Seen& seen = m_seen[address];
            seen.reading = core::readingOf(r, QDateTime::currentDateTime());
            // Silence leaves the earlier time in place, so the time since the last answer keeps
            // growing.
            if (!core::deviceSilent(r.judgement.verdict))
                seen.answeredAtMs = m_clock.elapsed();
            // Emitted once counts and reading are stored, so a slot that asks for them gets this
            // exchange.
            emit polled(address);
        }
        m_next = 0;
        ++m_rounds;
        const qint64 elapsed = m_roundClock.elapsed();
        emit roundFinished(m_rounds, elapsed);
        // Tested before the wait, so the last round ends the poll without a further pause.
        if (m_roundLimit > 0 && m_rounds >= m_roundLimit) {
            finish(BusPollEnd::RoundsDone);
            co_return;
        }
        // An empty round turned no events: it always waits.
        const qint64 rest = m_intervalMs - elapsed;
        // With an interval of 1000 ms, a round of 240 leaves a pause of 760, and one of 1200 is
        // followed by the next at once. An empty round waits at least 1 ms. A pause that returns
        // false leads to the stopped end below.
        if ((rest > 0 || m_round.isEmpty()) &&
            !co_await m_exchanger.pause(int(std::max<qint64>(rest, 1))))
            break;
    }
    finish(BusPollEnd::Stopped);
}

// The flags are cleared first: onHoldChanged() then reports no hold and queues nothing, and a slot
// of the last two signals may call start() again.
void BusPoller::finish(BusPollEnd end) {
    m_running = false;
    m_parked = false;
    onHoldChanged();
    emit runningChanged(false);
    emit finished(end);
}

std::optional<core::Reading> BusPoller::lastReading(int address) const {
    const auto at = m_seen.find(address);
    return at == m_seen.end() ? std::nullopt : at->second.reading;
}

std::optional<qint64> BusPoller::sinceAnsweredMs(int address) const {
    const auto at = m_seen.find(address);
    // An address never polled and one that was polled but has stayed silent both give none.
    if (at == m_seen.end() || !at->second.answeredAtMs)
        return std::nullopt;
    return m_clock.elapsed() - *at->second.answeredAtMs;
}

void BusPoller::clearCounters() {
    m_stats.reset();
}

} // namespace commands
