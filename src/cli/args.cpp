// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"

#include "language.h"

#include "core/channels.h"
#include "core/registervalues.h"

#include <algorithm>

namespace cli {

// Takes the command line apart word by word and turns option values into checked numbers. A word
// or value that does not fit ends in fail(), which throws UsageError, so the code after a failed
// check never runs. takeOption() parks the value of "--name=VALUE" in m_inline, and value() or
// optionalValue() hands it out once, before looking at the next word. An option without a value
// needs noInlineValue() after takeOption(), since the next takeOption() clears what is still
// parked.
void fail(const QString& reason) {
    throw UsageError{reason};
}

QString Args::takeOption() {
    QString a = take();
    const qsizetype eq = a.indexOf(u'=');
    m_inline.reset();
    // Only the first '=' splits: "--csv=a=b" gives "--csv" and "a=b". "--csv=" parks an empty
    // value, which still counts as given.
    if (eq > 0) {
        m_inline = a.mid(eq + 1);
        a.truncate(eq);
    }
    return a;
}

QString Args::value(const QString& option) {
    if (m_inline)
        return *std::exchange(m_inline, std::nullopt);
    // Unlike optionalValue(), this takes the next word even when it starts with "--".
    if (atEnd())
        fail(Texts::tr("%1 needs a value").arg(option));
    return take();
}

std::optional<QString> Args::optionalValue() {
    if (m_inline)
        return std::exchange(m_inline, std::nullopt);
    if (atEnd() || isOption(peek()))
        return std::nullopt;
    return take();
}

void Args::noInlineValue(const QString& option) const {
    if (m_inline)
        fail(Texts::tr("%1 takes no value").arg(option));
}

QString Args::positional(const QString& what) {
    if (atEnd() || isOption(peek()))
        fail(Texts::tr("missing %1").arg(what));
    return take();
}

int wholeNumber(const QString& option, const QString& text, int lowest, int highest) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt() alone would let "+5" and " 5" through, so both are refused here.
    if (!ok || n < lowest || n > highest || text.startsWith(u'+') || text.trimmed() != text)
        fail(Texts::tr("%1: '%2' is not a whole number from %3 to %4")
                 .arg(option, text)
                 .arg(lowest)
                 .arg(highest));
    return n;
}

int registerNumber(const QString& option, const QString& text, int lowest, int highest) {
    const auto n = core::wholeOrHex(text);
    // The bounds are compared as unsigned numbers, so lowest must not be negative.
    if (!n || *n < std::uint32_t(lowest) || *n > std::uint32_t(highest))
        fail(Texts::tr("%1: '%2' is not a number from %3 to %4 (decimal, or hexadecimal after 0x)")
                 .arg(option, text)
                 .arg(lowest)
                 .arg(highest));
    return static_cast<int>(*n);
}

QString nonEmpty(const QString& option, const QString& text) {
    if (text.isEmpty())
        fail(Texts::tr("%1: empty value").arg(option));
    return text;
}

int lineRate(const QString& option, const QString& text) {
    bool ok = false;
    const int rate = text.toInt(&ok);
    if (!ok ||
        std::find(core::kLineRates.begin(), core::kLineRates.end(), rate) == core::kLineRates.end())
        fail(Texts::tr("%1: '%2' is not one of 4800, 9600, 14400, 19200").arg(option, text));
    return rate;
}

void refuseIf(const std::optional<QString>& refusal, const QString& what, const QString& allowed) {
    if (refusal)
        fail(Texts::tr("%1: %2 (allowed: %3)").arg(what, *refusal, allowed));
}

} // namespace cli
