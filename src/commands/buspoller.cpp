// SPDX-License-Identifier: GPL-3.0-or-later
#include "buspoller.h"

#include "exchanger.h"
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

BusPollEnd endOf(ExchangeStatus status) {
    switch (status) {
    case ExchangeStatus::NotSent:
        return BusPollEnd::PortClosed;
    case ExchangeStatus::PortLost:
        return BusPollEnd::PortLost;
    case ExchangeStatus::Done:
    case ExchangeStatus::Stopped:
        break;
    }
    return BusPollEnd::Stopped;
}

} // namespace

BusPoller::BusPoller(Exchanger& exchanger, QObject* parent)
    : QObject(parent), m_exchanger(exchanger) {
    m_clock.start();
}

void BusPoller::setStations(const QList<BusStation>& stations) {
    m_stations = stations;
}

int BusPoller::roundLineMs(const BusFields& bus) const {
    const core::Frame frame = core::measurementReadBytes(u"1", bus.function, bus.start, bus.count);
    const double us = core::exchangeLineUs(core::RequestKind::MeasurementRead, frame,
                                           m_exchanger.comm().characterTimeUs());
    return int(std::ceil(us * double(m_stations.size()) / 1000.0));
}

bool BusPoller::start(const BusFields& bus, int intervalMs, int rounds) {
    if (m_running)
        return false;
    m_bus = bus;
    m_intervalMs = std::max(intervalMs, roundLineMs(bus));
    m_roundLimit = rounds;
    m_rounds = 0;
    m_running = true;
    m_exchanger.resume();
    emit runningChanged(true);
    // Not inside the caller (a button's click): the poll's waits nest in the
    // event loop, which then delivers the stop.
    QTimer::singleShot(0, this, &BusPoller::run);
    return true;
}

void BusPoller::stop() {
    if (m_running)
        m_exchanger.stop();
}

void BusPoller::run() {
    BusPollEnd end = BusPollEnd::Stopped;
    QElapsedTimer round;
    while (!m_exchanger.stopped()) {
        round.start();
        const QList<BusStation> stations = m_stations;
        std::optional<BusPollEnd> cut;
        for (const BusStation& station : stations) {
            const ExchangeOutcome o = readMeasurement(m_exchanger, station.address, m_bus);
            if (!o.done()) {
                cut = endOf(o.status);
                break;
            }
            const core::ExchangeResult& r = o.result;
            m_stats.add(station.address, r.judgement.verdict, r.rttMs);
            Seen& seen = m_seen[station.address];
            seen.reading = core::readingOf(r, QDateTime::currentDateTime());
            if (r.judgement.verdict != core::Verdict::Timeout)
                seen.answeredAtMs = m_clock.elapsed();
            emit polled(station.address);
        }
        if (cut) {
            end = *cut;
            break;
        }
        ++m_rounds;
        emit roundFinished(m_rounds, round.elapsed());
        if (m_roundLimit > 0 && m_rounds >= m_roundLimit) {
            end = BusPollEnd::RoundsDone;
            break;
        }
        // An empty round turned no events: it always waits.
        const qint64 rest = m_intervalMs - round.elapsed();
        if ((rest > 0 || stations.isEmpty()) && !m_exchanger.pause(int(std::max<qint64>(rest, 1))))
            break;
    }
    m_running = false;
    emit runningChanged(false);
    emit finished(end);
}

std::optional<core::Reading> BusPoller::lastReading(int address) const {
    const auto at = m_seen.find(address);
    return at == m_seen.end() ? std::nullopt : at->second.reading;
}

std::optional<qint64> BusPoller::sinceAnsweredMs(int address) const {
    const auto at = m_seen.find(address);
    if (at == m_seen.end() || !at->second.answeredAtMs)
        return std::nullopt;
    return m_clock.elapsed() - *at->second.answeredAtMs;
}

void BusPoller::clearCounters() {
    m_stats.reset();
}

} // namespace commands
