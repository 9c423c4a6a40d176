// SPDX-License-Identifier: GPL-3.0-or-later
#include "readingjson.h"

#include "verdict.h"

#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <utility>

namespace core {

namespace {

// -?(0|[1-9][0-9]*)(\.[0-9]+)? : the value boxes' own form, which is a JSON
// number as it stands.
bool plainNumber(QStringView s) {
    // One cursor, i, moves through the text and every part of the form consumes what it matches,
    // so the text qualifies only if the cursor ends exactly at its end.
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < s.size() && s[i] == u'-')
        ++i;
    const qsizetype start = i;
    const qsizetype whole = digits();
    // JSON forbids leading zeros: "0" and "0.5" pass, "05" does not. start lies after the minus
    // sign, so "-05" is refused too.
    if (whole == 0 || (whole > 1 && s[start] == u'0'))
        return false;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

void appendNumber(QByteArray& out, double v) {
    // JSON has no notation for infinity or NaN, so these become null. Other values take the
    // shortest digits that read back as the same double.
    if (std::isfinite(v))
        out += QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
    else
        out += "null";
}

void appendValue(QByteArray& out, const QString& text) {
    if (text.isEmpty()) {
        out += "null";
        return;
    }
    if (plainNumber(text)) {
        out += text.toLatin1();
        return;
    }
    // Text outside the plain form may still be a number: "007" is written as 7. Text that does not
    // convert becomes null, which keeps the output valid JSON.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        appendNumber(out, v);
    else
        out += "null";
}

} // namespace

QByteArray readingJson(const core::Reading& r) {
    QByteArray out;
    out.reserve(192);
    // The time and the verdict word are plain ASCII, nothing in them to escape.
    out += "{\"time\":\"";
    out += isoTime(r.time).toLatin1();
    out += "\",\"address\":";
    out += QByteArray::number(r.address);
    out += ",\"values\":[";
    // A channel's position in the array is its identity, so an empty value is written as null and
    // not skipped.
    for (std::size_t i = 0; i < r.values.size(); ++i) {
        if (i > 0)
            out += ',';
        appendValue(out, r.values[i]);
    }
    out += "],\"error_readings\":[";
    bool first = true;
    for (std::size_t i = 0; i < r.errorReadings.size(); ++i) {
        if (!r.errorReadings.test(i))
            continue;
        // The comma depends on whether a key was already written, not on i, because unmarked
        // channels are skipped: with only channels 1 and 2 marked, the comma comes before the
        // second key alone.
        if (!std::exchange(first, false))
            out += ',';
        out += '"';
        out += kChannels[i].key;
        out += '"';
    }
    out += "],\"registers\":[";
    for (qsizetype i = 0; i < r.registers.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QByteArray::number(r.registers[i]);
    }
    out += "],\"verdict\":\"";
    out += verdictWord(r.verdict).toLatin1();
    out += "\",\"exception_code\":";
    // The code is 0 by default, so null is what tells "no exception" from a code.
    if (carriesExceptionCode(r.verdict))
        out += QByteArray::number(r.exceptionCode);
    else
        out += "null";
    out += ",\"rtt_ms\":";
    if (r.rttMs)
        appendNumber(out, roundedRoundTrip(*r.rttMs));
    else
        out += "null";
    if (r.verdict == Verdict::NotSent) {
        // The reason is the system's or the transport's text: escaped as JSON.
        const QByteArray quoted =
            QJsonDocument(QJsonArray{r.reason}).toJson(QJsonDocument::Compact);
        out += ",\"reason\":";
        out += QByteArrayView(quoted).sliced(1, quoted.size() - 2);
    }
    out += '}';
    return out;
}

QJsonObject readingJsonObject(const Reading& r) {
    // Parsing the text from readingJson keeps both forms on one set of keys and rounding rules.
    return QJsonDocument::fromJson(readingJson(r)).object();
}

double roundedRoundTrip(double ms) {
    // 16.44 becomes 164.4, then 164, then 16.4.
    return std::round(ms * 10) / 10;
}

} // namespace core
