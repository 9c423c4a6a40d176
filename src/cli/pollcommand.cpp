// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"
#include "line.h"
#include "output.h"
#include "readings.h"
#include "readoptions.h"
#include "registry.h"

#include "core/exchangestats.h"
#include "core/numbers.h"
#include "platform/servicenotify.h"

#include <optional>
#include <QElapsedTimer>

namespace cli {

namespace {

// poll: the measurement read repeated, of one station or of each of a list
// every round, to standard output, the CSV file and the broker; a summary at
// the end.
class PollCommand final : public ReadingsCommand {
public:
    bool option(Args& a, const QString& name) override {
        if (name == u"--interval") {
            const QString text = a.value(name);
            // The window's message for a text that is no number names 100
            // as the lowest interval, though 50 is: this one names the
            // range the interval is checked against.
            if (!core::parseNumber(text))
                fail(Texts::tr("%1: '%2' is not a number from %3 to %4")
                         .arg(name, text)
                         .arg(commands::kMinPollInterval)
                         .arg(commands::kMaxPollInterval));
            refuseIf(commands::refusePollInterval(text), name,
                     Texts::tr("%1 to %2 ms")
                         .arg(commands::kMinPollInterval)
                         .arg(commands::kMaxPollInterval));
            m_intervalMs = commands::pollIntervalMs(text);
            return true;
        }
        return ReadingsCommand::option(a, name) || m_read.option(a, name);
    }

    void check(const Options& global) override {
        ReadingsCommand::check(global);
        m_read.check(global);
    }

protected:
    core::Task<Exit> take(Run& run, ReadingOutputs& outputs) override {
        const Options& options = run.options;
        Line& line = *run.line;
        const QList<int> stations = stationsOf(options);
        const bool several = stations.size() > 1;
        // The same requests every round: their fields are parsed once.
        QList<core::Frame> requests;
        for (int station : stations)
            requests << m_read.frame(station);
        int intervalMs = m_intervalMs;
        if (several) {
            // A round cannot be shorter than its exchanges on the line.
            const qint64 roundUs = core::pollRoundUs(requests, line.comm().characterTimeUs());
            const int roundMs = static_cast<int>((roundUs + 999) / 1000);
            if (roundMs > intervalMs) {
                say(Texts::tr("poll: a round of %1 stations takes at least %2 ms on the line; the "
                              "interval is %2 ms, not %3")
                        .arg(stations.size())
                        .arg(roundMs)
                        .arg(intervalMs));
                intervalMs = roundMs;
            }
        }
        int rounds = 0;
        int polls = 0;
        int failed = 0;
        // Each station's polls as they ended (after the retries), for the summary.
        core::ExchangeStats perStation;
        QElapsedTimer since;
        bool ended = false;
        // The station whose request was on the line when Ctrl-C came.
        std::optional<int> cut;
        while (!ended && (m_outputs.count == 0 || rounds < m_outputs.count)) {
            since.start();
            for (qsizetype i = 0; i < requests.size() && !ended; ++i) {
                const commands::ExchangeOutcome o = co_await line.exchanger().exchange(
                    core::RequestKind::MeasurementRead, requests[i]);
                if (o.status == commands::ExchangeStatus::Stopped) {
                    if (o.attempts > 0)
                        cut = stations[i];
                    ended = true;
                    break;
                }
                ++polls;
                // While the line is away (lost, and being opened again) each poll is a
                // reading not sent, and the poll goes on; a port that refuses a frame
                // for another reason ends it.
                if ((o.status == commands::ExchangeStatus::NotSent ||
                     o.status == commands::ExchangeStatus::PortLost) &&
                    !line.comm().lineAway())
                    co_return line.failure(o, QStringLiteral("poll"));
                const core::Reading r = readingNow(o);
                if (!r.ok())
                    ++failed;
                perStation.add(r.address, r.verdict, r.rttMs);
                // Nobody reads on (a closed pipe) or nothing more fits: the run ends
                // as an interrupt would end it, its reading recorded and published.
                if (!outputs.put(r, several))
                    ended = true;
            }
            if (ended)
                break;
            ++rounds;
            // A service's watchdog hears of every round: a wedged line stops it.
            platform::notifyService(platform::ServiceState::Watchdog);
            if (m_outputs.count != 0 && rounds >= m_outputs.count)
                break;
            if (!co_await line.exchanger().pause(
                    std::max<int>(0, intervalMs - int(since.elapsed()))))
                break;
        }
        outputs.stop();
        say(line.monitor().stats().consoleSummary());
        QStringList failing;
        if (several) {
            for (int station : stations) {
                say(stationSummary(perStation, station));
                const core::ExchangeStats::Totals t = perStation.forAddress(station);
                if (t.count(core::Verdict::Ok) < t.requests + t.count(core::Verdict::NotSent))
                    failing << QString::number(station);
            }
        }
        if (outputs.csvFailed())
            line.outputStopped();
        const bool delivered = outputs.delivered();
        // Ctrl-C ends an endless poll; a run it cuts short of its count, or
        // before any poll was judged, did not do what it was asked.
        bool incomplete = false;
        if (line.exchanger().stopped()) {
            QStringList notDone;
            if (cut)
                notDone << Texts::tr("the reply of station %1 to the request sent").arg(*cut);
            if (m_outputs.count != 0 && rounds < m_outputs.count)
                notDone << Texts::tr("%1 of %2 rounds")
                               .arg(m_outputs.count - rounds)
                               .arg(m_outputs.count);
            else if (polls == 0 && !cut)
                notDone << Texts::tr("every poll");
            incomplete = polls == 0 || (m_outputs.count != 0 && rounds < m_outputs.count);
            if (!notDone.isEmpty())
                complain(Texts::tr("poll interrupted; not done: %1")
                             .arg(notDone.join(QStringLiteral(", "))));
        }
        if (failed > 0) {
            if (several)
                complain(Texts::tr("%1 of %2 polls failed, at stations %3")
                             .arg(failed)
                             .arg(polls)
                             .arg(failing.join(QStringLiteral(", "))));
            else
                complain(Texts::tr("%1 of %2 polls failed").arg(failed).arg(polls));
            co_return Exit::NoReply;
        }
        if (incomplete)
            co_return Exit::NoReply;
        co_return delivered ? Exit::Ok : Exit::MqttUndelivered;
    }

    QList<int> stationsOf(const Options& o) const override {
        return o.stations.isEmpty() ? QList<int>{o.address} : o.stations;
    }

private:
    MeasurementReadOptions m_read;
    int m_intervalMs = 1000; // the time of one round
};

} // namespace

extern const CommandEntry kPollCommand{
    u"poll",
    QT_TRANSLATE_NOOP("cli", R"(  poll [--interval MS] [--count N] [--csv FILE] [read options]
                                  repeated queries (interval 50..60000,
                                  default 1000; count 0: until Ctrl-C);
                                  with a list of stations each round polls
                                  them in turn, the interval is the time of
                                  a round, the count counts rounds, and the
                                  summary has a line per station
      sensortool-cli --port COM1 poll --interval 500 --count 20 --csv run.csv
      sensortool-cli --port COM1 --addr 1,7,12 poll --count 10
                                  --mqtt URL [--mqtt-prefix P] [--mqtt-user U]
                                  [--mqtt-client-id ID] [--ha-discovery [PREFIX]]
                                  also publishes each reading (password from
                                  SENSORTOOL_MQTT_PASSWORD); the broker's
                                  state on standard error, at the end how
                                  many readings it acknowledged; a client id
                                  keeps the broker's session across restarts;
                                  --ha-discovery announces each station to
                                  Home Assistant (prefix homeassistant)
      sensortool-cli --port COM1 poll --mqtt mqtt://broker.local --mqtt-prefix hall2
)"),
    makeCommand<PollCommand>};

} // namespace cli
