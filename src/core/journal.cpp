// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal.h"

#include "reading.h"

#include <array>
#include <cmath>
#include <QJsonDocument>
#include <QJsonObject>

namespace core {

namespace {

// One table serves both directions, so a key that journalLine writes is the key kindOf finds. A
// new kind needs a row here and a case in both switches; without the row its event would be
// written empty and its line skipped on reading.
constexpr std::array<std::pair<JournalKind, const char*>, 3> kKinds = {{
    {JournalKind::AddressChange, "address_change"},
    {JournalKind::ParameterWrite, "parameter_write"},
    {JournalKind::Record, "record"},
}};

// The limit is that of a byte, wider than the station range, so a line naming address 0 or 250
// still reads as an entry.
constexpr int kHighestAddress = 255;

std::optional<JournalKind> kindOf(const QString& key) {
    for (const auto& [kind, name] : kKinds)
        if (key == QLatin1String(name))
            return kind;
    return std::nullopt;
}

// A whole number in [low, high], or nothing.
std::optional<int> boundedInt(const QJsonValue& v, int low, int high) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range first: converting a double outside an integer's range (1e300,
    // NaN) to one is undefined.
    if (!(d >= low && d <= high) || d != std::trunc(d))
        return std::nullopt;
    return static_cast<int>(d);
}

// All or nothing: one missing or ill-typed field rejects the whole line. The fields common to all
// kinds are checked first, then those of the kind; keys that belong to another kind are ignored.
std::optional<JournalEntry> entryOf(const QJsonObject& o) {
    JournalEntry e;
    const auto kind = kindOf(o.value("event").toString());
    const auto address = boundedInt(o.value("address"), 0, kHighestAddress);
    e.time = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
    if (!kind || !address || !e.time.isValid() || !o.value("port").isString() ||
        !o.value("program").isString())
        return std::nullopt;
    e.kind = *kind;
    e.address = *address;
    e.port = o.value("port").toString();
    e.program = o.value("program").toString();
    switch (e.kind) {
    case JournalKind::AddressChange: {
        const auto from = boundedInt(o.value("from"), 0, kHighestAddress);
        if (!from || !o.value("verified").isBool())
            return std::nullopt;
        e.from = *from;
        e.verified = o.value("verified").toBool();
        break;
    }
    case JournalKind::ParameterWrite: {
        const auto parameter = boundedInt(o.value("parameter"), 0, 2);
        const auto written = boundedInt(o.value("written"), 0, 0xFFFF);
        const QJsonValue back = o.value("read_back");
        const auto readBack = boundedInt(back, 0, 0xFFFF);
        // A null read_back is valid and means nothing was read back. An absent key is undefined
        // rather than null, so it fails here, as does a number outside the register range.
        if (!parameter || !written || (!back.isNull() && !readBack))
            return std::nullopt;
        e.parameter = *parameter;
        e.written = static_cast<std::uint16_t>(*written);
        if (readBack)
            e.readBack = static_cast<std::uint16_t>(*readBack);
        break;
    }
    case JournalKind::Record:
        if (!o.value("file").isString())
            return std::nullopt;
        e.file = o.value("file").toString();
        break;
    }
    return e;
}

} // namespace

QString journalKindKey(JournalKind kind) {
    for (const auto& [k, name] : kKinds)
        if (k == kind)
            return QLatin1String(name);
    return {};
}

// The compact form has no line breaks of its own, and JSON escapes those inside strings, so each
// entry stays on one line, as parseJournal expects.
QByteArray journalLine(const JournalEntry& e) {
    QJsonObject o{{"event", journalKindKey(e.kind)},
                  {"time", isoTime(e.time)},
                  {"program", e.program},
                  {"port", e.port},
                  {"address", e.address}};
    switch (e.kind) {
    case JournalKind::AddressChange:
        o.insert("from", e.from);
        o.insert("verified", e.verified);
        break;
    case JournalKind::ParameterWrite:
        o.insert("parameter", e.parameter);
        o.insert("written", e.written);
        // An empty readBack is written as an explicit null, since entryOf rejects a line without
        // the key.
        o.insert("read_back", e.readBack ? QJsonValue(*e.readBack) : QJsonValue());
        break;
    case JournalKind::Record:
        o.insert("file", e.file);
        break;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// Each line is judged alone, so a damaged one adds to skipped and the lines after it are still
// read.
Journal parseJournal(QByteArrayView content) {
    Journal j;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        // A last line without its end was torn by a writer that stopped.
        const bool whole = end >= 0;
        if (!whole)
            end = content.size();
        const QByteArrayView line = content.sliced(start, end - start).trimmed();
        // After an unfinished last line this is one past the size, which ends the loop.
        start = end + 1;
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &error);
        // A last line without its newline counts as skipped even when its JSON happens to be
        // complete.
        const auto entry = whole && error.error == QJsonParseError::NoError && doc.isObject()
                               ? entryOf(doc.object())
                               : std::nullopt;
        if (entry)
            j.entries << *entry;
        else
            ++j.skipped;
    }
    return j;
}

// The newest address change on the port that touches the address decides. After 7 → 20 and then 20
// → 31, asking for 20 gives nothing and asking for 31 gives the second change. The verified flag
// is not consulted; the caller finds it in the entry.
std::optional<JournalEntry> lastChangeTo(const Journal& journal, const QString& port, int address) {
    for (qsizetype i = journal.entries.size() - 1; i >= 0; --i) {
        const JournalEntry& e = journal.entries[i];
        // A change from an address to itself moves nothing, so it must not hide the real change
        // before it.
        if (e.kind != JournalKind::AddressChange || e.port != port || e.from == e.address)
            continue;
        if (e.address == address)
            return e;
        if (e.from == address)
            return std::nullopt; // the station left this address later
    }
    return std::nullopt;
}

QList<JournalEntry> deviceHistory(const Journal& journal, const QString& port, int address) {
    // Walking back from the newest entry: the device's address at each point.
    QList<JournalEntry> history;
    int current = address;
    for (qsizetype i = journal.entries.size() - 1; i >= 0; --i) {
        const JournalEntry& e = journal.entries[i];
        if (e.port != port || e.address != current)
            continue;
        // Prepending during the backward walk leaves the result oldest first. The order is that of
        // the journal's lines; the times are not compared.
        history.prepend(e);
        // Once a verified 7 → 20 is passed, older entries must be at 7 to match, and older ones at
        // 20 belong to another device. An unverified change is listed but not followed, as the
        // device may never have had the old address.
        if (e.kind == JournalKind::AddressChange && e.verified)
            current = e.from;
    }
    return history;
}

} // namespace core
