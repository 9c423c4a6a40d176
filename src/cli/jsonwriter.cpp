// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON format: one object a line for a script.
#include "writer.h"

#include "output.h"

#include "commands/resultjson.h"
#include "core/readingjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

// One overload for each kind of result (results.h).

void put(const PortState& p) {
    // Both device and reason stay in the object as null when they do not apply, so a script finds
    // the same four keys for every port. The reason is dropped for a port that opens, even if one
    // was set.
    Output::object(QJsonObject{{"port", p.name},
                               {"device", p.device.isEmpty() ? QJsonValue() : p.device},
                               {"opens", p.opens},
                               {"reason", p.opens ? QJsonValue() : p.reason}});
}

// A read that got no reply at all writes nothing; one that got a reply
// writes it, ok or not.
void put(const Measurement& m) {
    Output::object(core::readingJsonObject(m.reading));
}

void put(const StationReading& s) {
    Output::object(core::readingJsonObject(s.reading));
}

// The reading's one shape, written as it is.
void put(const PolledReading& p) {
    // The reading is already serialised as UTF-8 here, so it goes out as text instead of being
    // built into an object again.
    Output::text(QString::fromUtf8(core::readingJson(p.reading)));
}

void put(const ParameterValue& p) {
    // Parameters count from 0 inside the program and from 1 for the user: index 0 is written as 1,
    // index 2 as 3.
    Output::object(QJsonObject{{"address", p.address},
                               {"parameter", p.parameter + 1},
                               {"value", p.value},
                               {"register", p.reg},
                               {"verdict", core::verdictWord(p.verdict)}});
}

void put(const ParameterWrite& p) {
    // The value sent and the value read back each come with their own register, so a script can
    // compare them when verified is false. The parameter number is shifted by one as for a read.
    Output::object(QJsonObject{{"address", p.address},
                               {"parameter", p.parameter + 1},
                               {"written", p.written},
                               {"register", p.reg},
                               {"read_back", p.readBack},
                               {"read_back_register", p.readBackReg},
                               {"verified", p.verified}});
}

void put(const AddressReply& a) {
    Output::object(QJsonObject{{"address", a.address},
                               {"rtt_ms", commands::roundTripJson(a.rttMs)},
                               {"verdict", core::verdictWord(a.verdict)}});
}

void put(const AddressChange& c) {
    // The address key holds the new address, and the old one goes under previous_address. at_old
    // is null when it holds no value, which a script must keep apart from a value that is there.
    // The reason is given only for a change that was not verified.
    Output::object(QJsonObject{{"address", c.to},
                               {"previous_address", c.from},
                               {"change", c.change},
                               {"at_new", c.atNew},
                               {"at_old", c.atOld ? QJsonValue(*c.atOld) : QJsonValue()},
                               {"verified", c.verified},
                               {"reason", c.verified ? QJsonValue() : c.reason}});
}

void put(const Responder& r) {
    // The reading's own object is the base, and insert replaces a key that is already there. The
    // responder's address and baud therefore win over keys of the same name in the reading.
    QJsonObject json = core::readingJsonObject(r.reading);
    json.insert("address", r.address);
    json.insert("baud", r.baud);
    json.insert("warning", r.warning.isEmpty() ? QJsonValue() : r.warning);
    json.insert("via_address_query", r.viaAddressQuery);
    json.insert("late", r.late);
    Output::object(json);
}

void put(const ScanInterrupted& s) {
    // The baud belongs to the last address tried, so when the scan stopped before trying one both
    // are null, and s.baud is not reported as if it had been used.
    Output::object(
        QJsonObject{{"interrupted", true},
                    {"last_address", s.lastTried ? QJsonValue(*s.lastTried) : QJsonValue()},
                    {"baud", s.lastTried ? QJsonValue(s.baud) : QJsonValue()},
                    {"not_done", s.notDone}});
}

// Each value: its register, raw words, typed value and, where the family
// names it, its name, unit and scaled value.
QJsonArray valuesJson(const QList<RegisterValue>& values) {
    QJsonArray array;
    for (const RegisterValue& v : values) {
        QJsonArray raw;
        for (std::uint16_t w : v.raw)
            raw.append(w);
        QJsonObject o{{"register", v.address}, {"raw", raw}, {"value", v.value}};
        // Unlike the null fields elsewhere, name, unit and scaled are left out altogether for a
        // register the family does not name; a script has to test for the key. An empty list of
        // values gives an empty array.
        if (v.family) {
            o.insert("name", v.family->name);
            o.insert("unit", v.family->unit);
            o.insert("scaled", v.family->value);
        }
        array.append(o);
    }
    return array;
}

// The exception code is read only for a verdict that carries one; for the others the field is
// null, so a leftover or default code does not show up as an exception.
QJsonValue exceptionJson(const core::Judgement& j) {
    if (!core::carriesExceptionCode(j.verdict))
        return QJsonValue::Null;
    return core::exceptionText(j.exceptionCode);
}

void put(const RegisterBlock& b) {
    // The function is an enumeration inside the program and is cast so that JSON holds its number.
    // A block without values still writes the request's fields, the verdict and an empty values
    // array.
    Output::object(QJsonObject{
        {"address", b.station},
        {"function", static_cast<int>(b.function)},
        {"start", b.start},
        {"count", b.count},
        {"type", core::valueTypeName(b.type)},
        {"word_order", core::wordOrderName(b.order)},
        {"verdict", commands::verdictWithCode(b.judgement.verdict, b.judgement.exceptionCode)},
        {"exception", exceptionJson(b.judgement)},
        {"rtt_ms", commands::roundTripJson(b.rttMs)},
        {"values", valuesJson(b.values)}});
}

void put(const RawExchange& r) {
    Output::object(QJsonObject{
        {"request", hexText(r.request)},
        {"reply", hexText(r.reply)},
        {"verdict", commands::verdictWithCode(r.judgement.verdict, r.judgement.exceptionCode)},
        {"exception", exceptionJson(r.judgement)},
        {"rtt_ms", commands::roundTripJson(r.rttMs)},
        {"values", valuesJson(r.values)}});
}

void put(const RecordWritten& r) {
    Output::object(QJsonObject{{"address", r.address},
                               {"file", r.file},
                               {"complete", r.complete},
                               {"interrupted", r.interrupted}});
}

// The journal's own line.
void put(const JournalLine& j) {
    // The line is parsed back from the journal's own serialiser, so the field names are defined in
    // one place and a field added there appears here too. Text that did not parse would give an
    // empty object.
    Output::object(QJsonDocument::fromJson(core::journalLine(j.entry)).object());
}

} // namespace

void writeJson(const Result& result) {
    // The overload of put is chosen at compile time from the type the variant holds. A kind of
    // result added to Result needs an overload above, since one that no put accepts does not
    // compile.
    std::visit([](const auto& r) { put(r); }, result);
}

} // namespace cli
