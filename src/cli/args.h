// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace cli {

// A usage error: the reason, thrown to the top of the parser.
struct UsageError {
    QString reason;
};

[[noreturn]] void fail(const QString& reason);

// The arguments of one command line, consumed front to back.
class Args {
public:
    explicit Args(QStringList args) : m_args(std::move(args)) {}

    bool atEnd() const { return m_i >= m_args.size(); }
    const QString& peek() const { return m_args[m_i]; }
    QString take() { return m_args[m_i++]; }

    // "--name VALUE" or "--name=VALUE" at the front: the option's name, with
    // an inline value put aside for value().
    static bool isOption(const QString& a) { return a.startsWith(u"--") && a.size() > 2; }
    QString takeOption();
    QString value(const QString& option);
    // The value of an option whose value may be left out: inline, or the
    // next word when that is no option; nothing otherwise.
    std::optional<QString> optionalValue();
    void noInlineValue(const QString& option) const;
    QString positional(const QString& what);

private:
    QStringList m_args;
    qsizetype m_i = 0;
    std::optional<QString> m_inline;
};

// The checks of an option's value shared by the global options and the
// commands' own; each fails with the usage error that names the option.
int wholeNumber(const QString& option, const QString& text, int lowest, int highest);
// A register or coil number, in decimal or after 0x in hexadecimal, from
// lowest to highest.
int registerNumber(const QString& option, const QString& text, int lowest, int highest);
// An option's value that must not be empty: an empty one would otherwise be
// taken as the option not given.
QString nonEmpty(const QString& option, const QString& text);
int lineRate(const QString& option, const QString& text);
// The window's refusal of a value, as a usage error that names what was
// refused and, since the window's message does not always say, what is allowed.
void refuseIf(const std::optional<QString>& refusal, const QString& what, const QString& allowed);

} // namespace cli
