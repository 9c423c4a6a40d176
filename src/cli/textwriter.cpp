// SPDX-License-Identifier: GPL-3.0-or-later
// The text format: lines for a person, in the run's language.
#include "writer.h"

#include "language.h"
#include "output.h"

#include "commands/resultjson.h"
#include "core/channels.h"
#include "core/reply.h"

namespace cli {

namespace {

// A reading's text line: "TIME  [addr N  ]VERDICT[  VALUES][  rtt X ms]",
// the values of an ok reading and its round trip where it has one; a poll
// not sent has the line's reason after its verdict.
QString readingLine(const core::Reading& r, bool withAddress) {
    QString line;
    line.reserve(128);
    line += core::isoTime(r.time);
    line += u"  ";
    // The address column is for listings that mix stations; without it the verdict follows the
    // time directly.
    if (withAddress) {
        line += u"addr ";
        line += QString::number(r.address);
        line += u"  ";
    }
    line += commands::verdictWithCode(r.verdict, r.exceptionCode);
    if (r.verdict == core::Verdict::NotSent) {
        line += u"  ";
        line += r.reason;
    }
    // Values belong to an ok reading alone, so any other verdict ends the line here. A missing
    // round trip drops its column instead of printing zero; 12.34 is shown as "rtt 12.3 ms".
    if (r.ok()) {
        line += u"  ";
        appendValues(line, r);
        if (r.rttMs) {
            line += u"  rtt ";
            line += QString::number(*r.rttMs, 'f', 1);
            line += u" ms";
        }
    }
    return line;
}

// One overload for each kind of result (results.h).

void put(const PortState& p) {
    // The three texts go in with one arg call, which replaces all places in a single pass, so a
    // percent sign in a port's name or reason is not taken for a place. An empty device becomes
    // "-" to keep the columns in step.
    Output::text(
        QStringLiteral("%1  %2  %3")
            .arg(p.name, p.device.isEmpty() ? QStringLiteral("-") : p.device,
                 p.opens ? Texts::tr("opens") : Texts::tr("does not open: %1").arg(p.reason)));
}

// A single measurement over several lines: one for each channel that has something to show, then
// the raw registers in decimal, then the round trip. A reading that is not ok prints nothing here.
void put(const Measurement& m) {
    const core::Reading& r = m.reading;
    if (!r.ok())
        return;
    // The index k means the same channel in the values, the error flags and kChannels. The error
    // flag is tested first, so a flagged channel gets its error text even when its value is empty;
    // an unflagged empty value is skipped.
    for (std::size_t k = 0; k < r.values.size(); ++k) {
        if (r.errorReadings.test(k))
            Output::text(errorReadingText(k));
        else if (!r.values[k].isEmpty())
            Output::text(QStringLiteral("%1 %2").arg(QLatin1String(core::kChannels[k].key),
                                                     channelText(k, r.values[k])));
    }
    QStringList regs;
    for (std::uint16_t reg : r.registers)
        regs << QString::number(reg);
    Output::text(QStringLiteral("registers %1").arg(regs.join(u' ')));
    // The line is printed in any case: without a measured round trip it reads "rtt 0.0 ms".
    Output::text(QStringLiteral("rtt %1 ms").arg(r.rttMs.value_or(0), 0, 'f', 1));
}

void put(const StationReading& s) {
    Output::text(readingLine(s.reading, true));
}

// The same line as a station reading, but the poll decides whether the address is shown.
void put(const PolledReading& p) {
    Output::text(readingLine(p.reading, p.withAddress));
}

void put(const ParameterValue& p) {
    Output::text(p.value);
}

void put(const ParameterWrite& p) {
    Output::text(Texts::tr("written %1, read back %2").arg(p.written, p.readBack));
}

void put(const AddressReply& a) {
    Output::text(QString::number(a.address));
}

// From 1 to 5 the lines are "change 1 -> 5: ...", "at 5: ...", "at 1: ..." and the conclusion.
// Each arg call fills the lowest place left, so the free text goes in last, where a percent sign
// in it can do no harm.
void put(const AddressChange& c) {
    Output::text(Texts::tr("change %1 -> %2: %3").arg(c.from).arg(c.to).arg(c.change));
    Output::text(Texts::tr("at %1: %2").arg(c.to).arg(c.atNew));
    // There is no line for the old address when it was not read, as opposed to read and found
    // silent.
    if (c.atOld)
        Output::text(Texts::tr("at %1: %2").arg(c.from).arg(*c.atOld));
    Output::text(c.verified ? Texts::tr("address verified: %1").arg(c.to)
                            : Texts::tr("address not verified: %1").arg(c.reason));
}

// One line per responder, with its parts in a fixed order: address, rate and verdict, then values
// and round trip if the reading is ok, then the notes on how it was found, on lateness and any
// warning. Each note brings its own two leading spaces, so absent ones leave no gap.
void put(const Responder& r) {
    QString line = QStringLiteral("address %1  baud %2  %3")
                       .arg(r.address)
                       .arg(r.baud)
                       .arg(commands::verdictWithCode(r.reading.verdict, r.reading.exceptionCode));
    if (r.reading.ok())
        line += QStringLiteral("  %1  rtt %2 ms")
                    .arg(valuesText(r.reading))
                    .arg(r.rttMs.value_or(0), 0, 'f', 1);
    if (r.viaAddressQuery)
        line += Texts::tr("  (found by the address query)");
    // A late reply's time is rounded to whole milliseconds, so 312.6 gives "(late, 313 ms)";
    // without a time only the word is shown.
    if (r.late)
        line +=
            r.rttMs ? Texts::tr("  (late, %1 ms)").arg(qRound(*r.rttMs)) : Texts::tr("  (late)");
    if (!r.warning.isEmpty())
        line += Texts::tr("  warning: ") + r.warning;
    Output::text(line);
}

// A person reads what was not done on standard error; the text listing stays
// a list of stations.
void put(const ScanInterrupted&) {}

// "TIME  PROGRAM  PORT  " and what happened.
void put(const JournalLine& j) {
    const core::JournalEntry& e = j.entry;
    QString what;
    // Each kind of entry fills only the last column; a kind not handled here would leave it empty.
    switch (e.kind) {
    case core::JournalKind::AddressChange:
        // Both sentences take the same two numbers in the same order, so a translation must keep
        // both places.
        what = (e.verified ? Texts::tr("address %1 -> %2, verified")
                           : Texts::tr("address %1 -> %2, not verified"))
                   .arg(e.from)
                   .arg(e.address);
        break;
    case core::JournalKind::ParameterWrite:
        // The entry counts parameters from 0 and people count from 1, so index 0 is shown as
        // parameter 1, while formatParameter gets the index unchanged. The read-back value is
        // optional and is dereferenced only in the branch that has tested it.
        what = (e.readBack ? Texts::tr("station %1: parameter %2 written %3, read back %4")
                                 .arg(e.address)
                                 .arg(e.parameter + 1)
                                 .arg(core::formatParameter(e.parameter, e.written),
                                      core::formatParameter(e.parameter, *e.readBack))
                           : Texts::tr("station %1: parameter %2 written %3, not read back")
                                 .arg(e.address)
                                 .arg(e.parameter + 1)
                                 .arg(core::formatParameter(e.parameter, e.written)));
        break;
    case core::JournalKind::Record:
        what = Texts::tr("station %1: record %2").arg(e.address).arg(e.file);
        break;
    }
    Output::text(QStringList{core::isoTime(e.time), e.program, e.port, what}.join(u"  "));
}

void put(const RecordWritten& r) {
    Output::text(Texts::tr("record written to %1").arg(r.file));
}

// "ADDRESS  RAW  VALUE[  NAME SCALED[ UNIT]]", a register's words in hex, a
// bit as it is.
QString registerLine(const RegisterValue& v, bool bits) {
    QString line = QString::number(v.address);
    // Registers show their raw words between address and value, several words joined by single
    // spaces. Bits skip that column, as the value already says everything.
    if (!bits) {
        QStringList raw;
        for (std::uint16_t w : v.raw)
            raw << core::hexWord(w);
        line += u"  ";
        line += raw.join(u' ');
    }
    line += u"  ";
    line += v.value;
    // The name and scaled value appear only when the register has a family entry; an empty unit is
    // left out so that the line does not end in a space.
    if (v.family) {
        line += u"  ";
        line += v.family->name + u' ' + v.family->value;
        if (!v.family->unit.isEmpty())
            line += u' ' + v.family->unit;
    }
    return line;
}

void put(const RegisterBlock& b) {
    // The prefix goes before each line of the block, so with several stations every line can be
    // told apart on its own.
    const QString prefix = b.withStation ? QStringLiteral("addr %1  ").arg(b.station) : QString();
    if (b.judgement.verdict != core::Verdict::Ok) {
        // A single station's failure is said on standard error alone.
        if (b.withStation)
            Output::text(prefix + verdictNamed(b.judgement));
        return;
    }
    const bool bits = b.type == core::ValueType::Bits;
    for (const RegisterValue& v : b.values)
        Output::text(prefix + registerLine(v, bits));
}

// Request, reply and verdict are printed whatever the outcome, with "-" for an empty reply. The
// round trip follows only if there is one, and then any decoded values.
void put(const RawExchange& r) {
    Output::text(QStringLiteral("request %1").arg(hexText(r.request)));
    Output::text(
        QStringLiteral("reply %1").arg(r.reply.isEmpty() ? QStringLiteral("-") : hexText(r.reply)));
    Output::text(QStringLiteral("verdict %1").arg(verdictNamed(r.judgement)));
    if (r.rttMs)
        Output::text(QStringLiteral("rtt %1 ms").arg(*r.rttMs, 0, 'f', 1));
    for (const RegisterValue& v : r.values)
        Output::text(registerLine(v, r.bits));
}

} // namespace

// The overload of put is picked at compile time from the type the result holds. Since the
// overloads sit in an unnamed namespace, each must be declared above this function to be found
// here.
void writeText(const Result& result) {
    std::visit([](const auto& r) { put(r); }, result);
}

} // namespace cli
