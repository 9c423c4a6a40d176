// SPDX-License-Identifier: GPL-3.0-or-later
#include "readings.h"

#include "args.h"
#include "language.h"
#include "line.h"
#include "output.h"
#include "writer.h"

#include "mqtt/settings.h"
#include "platform/servicenotify.h"

#include <limits>

namespace cli {

// Takes one option and checks its value on its own; what depends on other options waits for
// check(), as they may come in any order. The false at the end lets a derived command try the name
// against its own options, as poll does with those of the measurement read.
bool ReadingOutputOptions::option(Args& a, const QString& name) {
    if (name == u"--count") {
        count = wholeNumber(name, a.value(name), 0, std::numeric_limits<int>::max());
    } else if (name == u"--csv") {
        csv = nonEmpty(name, a.value(name));
    } else if (name == u"--mqtt") {
        mqttUrl = a.value(name);
        QString reason;
        if (!mqtt::parseBrokerUrl(mqttUrl, &reason))
            fail(Texts::tr("--mqtt: %1").arg(reason));
    } else if (name == u"--mqtt-prefix") {
        mqttPrefix = nonEmpty(name, a.value(name));
        if (const QString problem = mqtt::prefixProblem(mqttPrefix); !problem.isEmpty())
            fail(Texts::tr("--mqtt-prefix: %1").arg(problem));
    } else if (name == u"--mqtt-user") {
        mqttUser = nonEmpty(name, a.value(name));
    } else if (name == u"--mqtt-client-id") {
        mqttClientId = nonEmpty(name, a.value(name));
    } else if (name == u"--ha-discovery") {
        // The prefix is optional: a word that is no option is it.
        discoveryPrefix =
            a.optionalValue().value_or(QString::fromLatin1(mqtt::kDefaultDiscoveryPrefix));
        if (const QString problem = mqtt::prefixProblem(discoveryPrefix); !problem.isEmpty())
            fail(Texts::tr("--ha-discovery: %1").arg(problem));
    } else {
        return false;
    }
    return true;
}

// Runs once all options are read. With a broker URL every combination passes; without one, the
// first qualifier that has a value is refused by name.
void ReadingOutputOptions::check() const {
    if (!mqttUrl.isEmpty())
        return;
    // Pointers to the members, not copies, each beside the option that sets it. A new option that
    // only makes sense with --mqtt needs a row here. An empty string counts as not given.
    const std::pair<const QString*, const char*> qualifiers[] = {
        {&mqttPrefix, "--mqtt-prefix"},
        {&mqttUser, "--mqtt-user"},
        {&mqttClientId, "--mqtt-client-id"},
        {&discoveryPrefix, "--ha-discovery"},
    };
    for (const auto& [value, option] : qualifiers)
        if (!value->isEmpty())
            fail(Texts::tr("%1 needs --mqtt").arg(QLatin1String(option)));
}

// Frames the derived command's take(): outputs are opened first, and a failure there returns
// before the service manager is told Ready. The outputs object lives in this coroutine, so the
// reference given to take() stays valid across its suspensions.
core::Task<Exit> ReadingsCommand::run(Run& run) {
    ReadingOutputs outputs(m_outputs, run.out);
    // A run without a line gives an empty bus name.
    if (const Exit rc =
            outputs.open(run.line ? run.line->portName() : QString(), stationsOf(run.options));
        rc != Exit::Ok)
        co_return rc;
    platform::notifyService(platform::ServiceState::Ready);
    if (run.line)
        run.line->tellLineState();
    const Exit rc = co_await take(run, outputs);
    platform::notifyService(platform::ServiceState::Stopping);
    co_return rc;
}

// Keeps references only: the options and the writer must outlive this object. In run() they belong
// to the command and to the Run.
ReadingOutputs::ReadingOutputs(const ReadingOutputOptions& options, Writer& out)
    : m_o(options), m_out(out) {}

// The CSV file comes first, so a path that cannot be written ends the run before the broker is
// contacted.
Exit ReadingOutputs::open(const QString& bus, const QList<int>& stations) {
    if (!m_o.csv.isEmpty() && !m_csv.open(m_o.csv)) {
        complain(Texts::tr("cannot write %1: %2").arg(m_o.csv, m_csv.errorString()));
        return Exit::Usage;
    }
    if (!m_o.mqttUrl.isEmpty()) {
        // m_report is set just when a broker URL was given; put() and delivered() use it as the
        // test for publishing.
        m_report.emplace(m_publisher, m_o.mqttUrl);
        mqtt::PublisherSettings settings;
        settings.url = m_o.mqttUrl;
        settings.user = m_o.mqttUser;
        settings.password = qEnvironmentVariable("SENSORTOOL_MQTT_PASSWORD");
        // Set only when given, so that otherwise the prefix in PublisherSettings stays as it is.
        // The client id and the discovery prefix are passed on even when empty, since empty has a
        // meaning for them.
        if (!m_o.mqttPrefix.isEmpty())
            settings.prefix = m_o.mqttPrefix;
        settings.clientId = m_o.mqttClientId;
        settings.discoveryPrefix = m_o.discoveryPrefix;
        settings.bus = bus;
        for (int station : stations)
            settings.stations.append(mqtt::DiscoveryStation{station, {}});
        if (!m_publisher.start(settings))
            return Exit::Usage;
    }
    return Exit::Ok;
}

// The result speaks for standard output alone. A reading that could not be shown is still
// published and recorded, and a CSV error sets m_csvFailed without ending the run; the caller asks
// csvFailed() afterwards.
bool ReadingOutputs::put(const core::Reading& r, bool withAddress) {
    const bool shown = m_out.write(PolledReading{r, withAddress});
    if (m_report)
        m_publisher.publish(r);
    if (m_csv.isOpen() && !m_csv.append(r)) {
        complain(Texts::tr("CSV recording stopped: %1").arg(m_csv.errorString()));
        m_csvFailed = true;
    }
    return shown;
}

// Called once the last reading is put and before delivered(), so that the queued readings have had
// their chance to go out.
void ReadingOutputs::stop() {
    m_publisher.stop();
}

// Without a broker nothing can be undelivered, so the answer is true. With one, the call also
// prints the summary, so it is made once per run.
bool ReadingOutputs::delivered() const {
    return !m_report || m_report->summarise();
}

// The verdicts come from the totals of one address; poll calls this for each station of a list.
QString stationSummary(const core::ExchangeStats& stats, int address) {
    using core::Verdict;
    const core::ExchangeStats::Totals t = stats.forAddress(address);
    const std::int64_t timeout = t.count(Verdict::Timeout);
    const std::int64_t crc = t.count(Verdict::Crc);
    const std::int64_t exception = t.count(Verdict::Exception);
    const std::int64_t gateway = t.count(Verdict::Gateway);
    const std::int64_t ok = t.count(Verdict::Ok);
    const std::int64_t notSent = t.count(Verdict::NotSent);
    // t.requests does not include the polls not sent, so they are left out here and added to the
    // polls printed. With 18 requests, 16 ok, 1 timeout, 1 exception and 2 not sent, other is 0
    // and polls is 20.
    const std::int64_t other = t.requests - ok - timeout - crc - exception - gateway;
    QString line = QStringLiteral("addr %1: polls %2, ok %3, timeout %4, crc %5, exception %6, "
                                  "gateway %7, other %8, not sent %9")
                       .arg(address)
                       .arg(t.requests + notSent)
                       .arg(ok)
                       .arg(timeout)
                       .arg(crc)
                       .arg(exception)
                       .arg(gateway)
                       .arg(other)
                       .arg(notSent);
    // Both are empty for a station without a round trip, and the line then ends after the counts.
    const auto median = stats.rttPercentile(address, 50);
    const auto p95 = stats.rttPercentile(address, 95);
    if (median && p95)
        line += QStringLiteral(", rtt median %1 ms, p95 %2 ms")
                    .arg(*median, 0, 'f', 1)
                    .arg(*p95, 0, 'f', 1);
    return line;
}

} // namespace cli
