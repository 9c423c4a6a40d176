// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "busstations.h"
#include "checks.h"

#include "core/exchangestats.h"
#include "core/reading.h"
#include "core/task.h"

#include <map>
#include <optional>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

namespace commands {

class Exchanger;

// How a bus poll ended.
enum class BusPollEnd {
    Stopped,    // stop()
    RoundsDone, // the rounds asked for were polled
    PortClosed, // a request could not go out: the port is closed
    PortLost,   // the port was closed while a reply was awaited
};

// The bus view's poll: the measurement read to each station of a list in
// turn, round after round, over an exchanger of its own. While the line is
// away (lost, and being opened again) each station's read is counted not
// sent, round after round, and the poll reads again once the line is back. Each station's
// exchanges are counted by verdict with their round trips; its last reading
// and when it last answered are kept. The readings go out as the engine's
// outcomes, named by the poll's client, like every other measurement read.
class BusPoller : public QObject {
    Q_OBJECT
public:
    explicit BusPoller(Exchanger& exchanger, QObject* parent = nullptr);

    // The list takes effect from the next round on; the counters of the
    // addresses that stay are kept.
    void setStations(const QList<BusStation>& stations);
    const QList<BusStation>& stations() const { return m_stations; }

    // The time one round of `read` takes on the line
    // at its present rate: per station the request, the reply and the 3.5
    // characters of silence that close it, in whole milliseconds. 0 where
    // frames take no time on the line (over TCP).
    int roundLineMs(const core::MeasurementRead& read) const;

    // Starts polling, with the function, start and count of `read`, a round
    // every intervalMs from start to start, but never faster than
    // roundLineMs(read); a round whose timeouts make it longer is followed by
    // the next at once. Stops after `rounds` rounds (0: only at stop()).
    // Returns at once; the poll runs from the event loop. False while a poll
    // runs.
    bool start(const core::MeasurementRead& read, int intervalMs, int rounds = 0);
    void stop();
    bool running() const { return m_running; }
    // The interval of the poll under way (or the last one).
    int intervalMs() const { return m_intervalMs; }
    // Rounds polled to their end since start().
    int roundsDone() const { return m_rounds; }
    // True while another client holds the line (a scan, a commissioning
    // record): the poll waits, sending nothing and counting nothing, and
    // goes on with the station it had reached once the hold ends.
    bool held() const { return m_held; }

    // The station's exchanges by verdict, with their round trips.
    core::ExchangeStats::Totals counts(int address) const { return m_stats.forAddress(address); }
    std::optional<double> rttPercentile(int address, double p) const {
        return m_stats.rttPercentile(address, p);
    }
    // The reading of the station's last exchange; none before its first.
    std::optional<core::Reading> lastReading(int address) const;
    // Milliseconds since the station last sent any reply (every verdict but
    // a timeout); none when it never has since the tool started.
    std::optional<qint64> sinceAnsweredMs(int address) const;
    // Counts and round trips start again; the last readings stay.
    void clearCounters();

signals:
    // An exchange with the station closed and was counted.
    void polled(int address);
    // Round `round` (from 1) ended after elapsedMs.
    void roundFinished(int round, qint64 elapsedMs);
    void runningChanged(bool running);
    void heldChanged(bool held);
    void finished(commands::BusPollEnd end);

private:
    struct Seen {
        std::optional<core::Reading> reading;
        std::optional<qint64> answeredAtMs; // on m_clock
    };
    core::Task<> run();
    void onHoldChanged();
    // Runs the poll from the station it had reached.
    void go();
    void finish(BusPollEnd end);

    Exchanger& m_exchanger;
    QList<BusStation> m_stations;
    core::MeasurementRead m_read;
    int m_intervalMs = 0;
    int m_roundLimit = 0;
    int m_rounds = 0;
    bool m_running = false;
    bool m_held = false;
    bool m_parked = false; // run() returned to wait for the end of a hold
    core::Task<> m_run;    // the poll under way
    // The round under way: its stations as the round began, the next one
    // to read, and its start.
    QList<BusStation> m_round;
    qsizetype m_next = 0;
    QElapsedTimer m_roundClock;
    core::ExchangeStats m_stats;
    std::map<int, Seen> m_seen;
    QElapsedTimer m_clock;
};

} // namespace commands
