// SPDX-License-Identifier: GPL-3.0-or-later
#include "commissioning.h"

#include "checks.h"
#include "exchanger.h"
#include "monitor.h"
#include "resultjson.h"
#include "serial/outputfile.h"
#include "serial/serialcontrol.h"

#include "core/frames.h"
#include "core/readingjson.h"
#include "core/reply.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace commands {

// Gathers what is known of one sensor into a record and renders it as JSON. The recorder tallies
// exchanges as the monitor closes them and remembers an address change of the run; gather() then
// reads the parameters and the channels one after another and copies the tallies in. applyJournal
// comes after gather(), because it looks the device up by the record's port and address and leaves
// a change already noted alone. Completeness asks whether values arrived, interruption whether a
// read was cut short.
bool CommissioningRecord::complete() const {
    for (const ParameterReadBack& p : parameters)
        if (!p.registerValue)
            return false;
    return reading.ok();
}

// A timeout still counts as a step that is done, so a silent device gives a record that is neither
// complete nor interrupted.
bool CommissioningRecord::interrupted() const {
    return !stepsNotDone().isEmpty();
}

QStringList CommissioningRecord::stepsNotDone() const {
    QStringList steps;
    // parameters and kParameterKeys share one index; reordering either would put a value under
    // another parameter's key.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].step != RecordStep::Done)
            steps << QLatin1String(kParameterKeys[i]);
    if (readingStep != RecordStep::Done)
        steps << QStringLiteral("reading");
    return steps;
}

namespace {

// A read's verdict word, or what stopped it.
QString stepVerdict(RecordStep step, core::Verdict verdict) {
    // The step is looked at first, because a verdict only describes the device when the exchange
    // ran to its end.
    switch (step) {
    case RecordStep::Interrupted:
        return QStringLiteral("interrupted");
    case RecordStep::NotDone:
        return QStringLiteral("not done");
    case RecordStep::Done:
        break;
    }
    return core::verdictWord(verdict);
}

// How far a read got from how its exchange ended.
RecordStep stepOf(const ExchangeOutcome& o) {
    switch (o.status) {
    case ExchangeStatus::Done:
        return RecordStep::Done;
    case ExchangeStatus::Stopped:
        // The attempt count tells whether a request had gone out when the stop came: with 0
        // attempts the device was never asked, with 1 or more a reply was being awaited.
        return o.attempts > 0 ? RecordStep::Interrupted : RecordStep::NotDone;
    case ExchangeStatus::PortLost:
        // The request went out and the port went away before the reply: no verdict of
        // the device's.
        return RecordStep::Interrupted;
    case ExchangeStatus::NotSent:
    case ExchangeStatus::LineHeld:
        break;
    }
    return RecordStep::NotDone;
}

} // namespace

QJsonObject CommissioningRecord::toJson() const {
    QJsonObject params;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const ParameterReadBack& p = parameters[i];
        // A parameter without a value keeps its keys and holds null, so a reader of the JSON can
        // tell an absent value from a register of 0.
        QJsonObject param{
            {"value", p.registerValue ? QJsonValue(p.text) : QJsonValue()},
            {"register", p.registerValue ? QJsonValue(*p.registerValue) : QJsonValue()},
            {"verdict", stepVerdict(p.step, p.verdict)}};
        if (core::carriesExceptionCode(p.verdict))
            param.insert("exception", core::exceptionCodeHex(p.exceptionCode));
        params.insert(QLatin1String(kParameterKeys[i]), param);
    }
    QJsonObject measured = core::readingJsonObject(reading);
    // insert replaces a value already under the key, so the word for an unfinished read wins over
    // a plain verdict.
    measured.insert("verdict", stepVerdict(readingStep, reading.verdict));
    QJsonObject channels;
    for (std::size_t k = 0; k < core::kChannels.size(); ++k)
        channels.insert(QLatin1String(core::kChannels[k].key),
                        reading.values[k].isEmpty() ? QJsonValue() : QJsonValue(reading.values[k]));
    measured.insert("channels", channels);

    QJsonArray historyJson;
    // Each entry goes through its journal line and back, which gives the history here the same
    // keys as the journal itself.
    for (const core::JournalEntry& e : history)
        historyJson.append(QJsonDocument::fromJson(core::journalLine(e)).object());

    const core::ExchangeStats::Totals& t = stats;
    QJsonObject failures;
    // The cast needs the verdicts to be numbered from 0 without gaps. Failures that never happened
    // are written as 0; Ok has its own key below, and Unsolicited is left out.
    for (int v = 0; v < core::kVerdictCount; ++v) {
        const auto verdict = static_cast<core::Verdict>(v);
        if (verdict != core::Verdict::Ok && verdict != core::Verdict::Unsolicited)
            failures.insert(core::verdictWord(verdict), static_cast<qint64>(t.count(verdict)));
    }
    QJsonObject json{
        {"format", "sensortool-commissioning-record"},
        {"version", 1},
        {"time", core::isoTime(time)},
        {"port", port},
        {"baud", baud},
        {"address", address},
        {"previous_address", previousAddress ? QJsonValue(*previousAddress) : QJsonValue()},
        {"address_change_verified", changeVerified ? QJsonValue(*changeVerified) : QJsonValue()},
        {"history", historyJson},
        {"parameters", params},
        {"reading", measured},
        {"statistics", QJsonObject{{"requests", static_cast<qint64>(t.requests)},
                                   {"ok", static_cast<qint64>(t.count(core::Verdict::Ok))},
                                   {"failures", failures},
                                   {"rtt_median_ms", roundTripJson(rttMedianMs)},
                                   {"rtt_p95_ms", roundTripJson(rttP95Ms)}}},
        {"note", note},
    };
    // Only a record cut short has these: a complete one keeps its keys.
    if (interrupted()) {
        json.insert("interrupted", true);
        json.insert("not_done", QJsonArray::fromStringList(stepsNotDone()));
    }
    return json;
}

void applyJournal(CommissioningRecord& record, const core::Journal& journal) {
    // The history is filled before the early return, so a record with a change of this run gets it
    // too.
    record.history = core::deviceHistory(journal, record.port, record.address);
    if (record.previousAddress)
        return;
    if (const auto change = core::lastChangeTo(journal, record.port, record.address)) {
        record.previousAddress = change->from;
        record.changeVerified = change->verified;
    }
}

bool writeRecordJson(const CommissioningRecord& record, const QString& path, QString* error) {
    return serial::writeWholeFile(
        path, QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented), error);
}

// The monitor is needed only for the connection, but the exchanger is kept by reference and has to
// outlive the recorder.
CommissioningRecorder::CommissioningRecorder(Exchanger& exchanger, Monitor& monitor, QString port,
                                             QObject* parent)
    : QObject(parent), m_exchanger(exchanger), m_port(std::move(port)) {
    // The monitor closes every exchange of the line, a request the lost line
    // never took among them (not sent): each counts under its station.
    connect(&monitor, &Monitor::exchangeClosed, this, [this](const core::ExchangeResult& r) {
        // Exchanges with other stations are counted here as well; gather() later picks out those
        // of the recorded address.
        m_stats.add(r.station(), r.judgement.verdict, r.rttMs);
    });
}

void CommissioningRecorder::restart() {
    m_stats.reset();
}

void CommissioningRecorder::noteAddressChange(int from, int to, bool verified) {
    // The first change fixes the address the run started from: after 1 to 5 and 5 to 9 the
    // previous address is still 1.
    if (!m_previousAddress) {
        m_previousAddress = from;
        m_changeVerified = verified;
    } else {
        // Of several changes in a run, each has to be verified.
        m_changeVerified = m_changeVerified && verified;
    }
    // A device back where it started has no change to report: 1 to 5 and then 5 to 1 clears it.
    // The verified flag may keep its old value, since it is read only beside a previous address
    // and the next first change overwrites it.
    if (*m_previousAddress == to)
        m_previousAddress.reset();
}

// The note is taken by value so that it lives in the coroutine across its suspensions; a reference
// could dangle by then.
core::Task<CommissioningRecord> CommissioningRecorder::gather(int address, QString note) {
    CommissioningRecord rec;
    rec.time = QDateTime::currentDateTime();
    rec.port = m_port;
    serial::LineSettings line;
    serial::parseLineSettings(m_exchanger.comm().settings(), &line);
    rec.baud = line.rate;
    rec.address = address;
    rec.note = note;
    // The request carries the address in one byte, so it must lie in 0..255; 257 would go out as
    // 1.
    const auto station = static_cast<std::uint8_t>(address);
    // A stop (Ctrl-C) ends the read under way; the later ones are not made.
    for (int i = 0; i < kParameterCount; ++i) {
        // The reads run strictly in turn. The loop does not leave early after a stop, so the later
        // parameters still get a step of their own instead of the default Done.
        const ExchangeOutcome o = co_await m_exchanger.exchange(
            core::RequestKind::ParameterRead, core::parameterReadBytes(station, i));
        ParameterReadBack& p = rec.parameters[static_cast<std::size_t>(i)];
        p.step = stepOf(o);
        p.verdict = o.result.judgement.verdict;
        p.exceptionCode = o.result.judgement.exceptionCode;
        if (o.ok()) {
            const auto regs = core::registersOf(o.result.reply);
            // An ok reply without registers leaves the value empty, and complete() is then false
            // although the verdict is ok.
            if (!regs.isEmpty()) {
                p.registerValue = regs.front();
                p.text = core::formatParameter(i, regs.front());
            }
        }
    }
    const ExchangeOutcome m = co_await readMeasurement(m_exchanger, address, {});
    // The reading gets its own time, later than the record's, which was taken before the first
    // request.
    rec.reading = core::readingOf(m.result, QDateTime::currentDateTime());
    rec.readingStep = stepOf(m);
    // Taken after the reads, so the record counts its own requests too.
    rec.previousAddress = m_previousAddress;
    // Left empty without a change of this run, so that applyJournal can fill it from the journal,
    // or the JSON shows null.
    if (m_previousAddress)
        rec.changeVerified = m_changeVerified;
    rec.stats = m_stats.forAddress(address);
    rec.rttMedianMs = m_stats.rttPercentile(address, 50);
    rec.rttP95Ms = m_stats.rttPercentile(address, 95);
    co_return rec;
}

} // namespace commands
