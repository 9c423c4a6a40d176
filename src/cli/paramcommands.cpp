// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"
#include "line.h"
#include "output.h"
#include "registry.h"
#include "writer.h"

#include "core/frames.h"
#include "core/reply.h"

namespace cli {

namespace {

// The parameter's number (1..3) as its index.
int parameterIndex(Args& a) {
    // The argument is counted from 1 and the rest of the code from 0: "3" gives index 2, and
    // anything outside 1 to 3 is refused by wholeNumber().
    return wholeNumber(Texts::tr("parameter"),
                       a.positional(Texts::tr("parameter number (1, 2 or 3)")), 1,
                       commands::kParameterCount) -
           1;
}

// param get N: one parameter of the station, as the window shows it.
class ParamGetCommand final : public Command {
public:
    void positionals(Args& a) override { m_parameter = parameterIndex(a); }

    // Called while the command line is parsed, after positionals() has set the parameter, so a
    // refusal ends as a usage error before run() starts.
    void check(const Options& global) override {
        refuseIf(commands::refuseParameterRead(stationFields(global), m_parameter),
                 QStringLiteral("param get"), Texts::tr("--addr 1 to %1").arg(kHighestStation));
    }

    core::Task<Exit> run(Run& run) override {
        const Options& options = run.options;
        Line& line = *run.line;
        const commands::ExchangeOutcome o =
            co_await line.readParameter(options.address, m_parameter);
        // Back to the number as typed, for messages: index 0 is "param get 1".
        const QString what = QStringLiteral("param get %1").arg(m_parameter + 1);
        const QList<std::uint16_t> regs = core::registersOf(o.result.reply);
        // The registers are tested as well as the outcome, because front() below needs at least
        // one.
        if (!o.ok() || regs.isEmpty())
            co_return line.failure(o, what);
        // The result carries both the formatted value and the raw register, so the writer can show
        // either.
        run.out.write(ParameterValue{options.address, m_parameter,
                                     core::formatParameter(m_parameter, regs.front()), regs.front(),
                                     o.result.judgement.verdict});
        co_return Exit::Ok;
    }

private:
    int m_parameter = 0; // 0..2
};

} // namespace

// A const object at namespace scope is private to its source file unless declared extern, and the
// unnamed namespace is closed above for the same reason. QT_TRANSLATE_NOOP only marks the text for
// translators; it stays untranslated in the entry.
extern const CommandEntry kParamGetCommand{
    u"param get",
    QT_TRANSLATE_NOOP("cli", R"(  param get 1|2|3                 read a parameter: 1 range scaling
                                  coefficient, 2 communication mode,
                                  3 active-upload interval
      sensortool-cli --port COM1 param get 1
)"),
    makeCommand<ParamGetCommand>};

namespace {

// param set N VALUE: writes the parameter, reads it back and fails when the
// device holds another value.
class ParamSetCommand final : public Command {
public:
    void positionals(Args& a) override {
        m_parameter = parameterIndex(a);
        // Kept as text, since check() judges it together with the parameter and the station.
        m_value = a.positional(Texts::tr("value"));
    }

    // False tells the parser that the option is not this command's. --force takes no value, so
    // "--force=1" is refused.
    bool option(Args& a, const QString& name) override {
        if (name != u"--force")
            return false;
        a.noInlineValue(name);
        m_force = true;
        return true;
    }

    void check(const Options& global) override {
        // Two gates: this one holds with --force too, the one below gives way to it. "param set 2
        // 3" passes here, but mode 3 is not documented and needs --force.
        refuseIf(
            commands::refuseParameterWrite(m_parameter, m_value, stationFields(global).station),
            QStringLiteral("param set %1 %2").arg(m_parameter + 1).arg(m_value),
            Texts::tr("%1; --force writes any 16-bit value").arg(documentedRange(m_parameter)));
        // The window writes whatever fits in 16 bits; here a value the device does not
        // document needs --force.
        if (!m_force && !commands::withinDocumentedRange(m_parameter, m_value))
            fail(Texts::tr("param set %1 %2: outside the %3 the device documents (--force "
                           "writes it anyway)")
                     .arg(m_parameter + 1)
                     .arg(m_value, documentedRange(m_parameter)));
    }

    core::Task<Exit> run(Run& run) override {
        const Options& options = run.options;
        Line& line = *run.line;
        // The optional is read without a test, so check() must have accepted the value before
        // run() is called.
        const std::uint16_t value = *commands::parameterRegisterValue(m_parameter, m_value);
        const QString what = QStringLiteral("param set %1").arg(m_parameter + 1);
        const commands::ExchangeOutcome write = co_await line.exchanger().exchange(
            core::RequestKind::ParameterWrite,
            core::parameterWriteBytes(static_cast<std::uint8_t>(options.address), m_parameter,
                                      value));
        // An exchange that was not completed, or an exception from the device, ends the command
        // here, with no read-back and no journal entry.
        if (write.status != commands::ExchangeStatus::Done ||
            write.result.judgement.verdict == core::Verdict::Exception)
            co_return line.failure(write, what);
        // Any other bad reply leaves open whether the device took the value. The read-back
        // decides, so the command can still end with Ok.
        if (!write.ok())
            complain(Texts::tr("%1: the write got no valid reply (%2); reading back")
                         .arg(what, core::verdictWord(write.result.judgement.verdict)));
        const commands::ExchangeOutcome back =
            co_await line.readParameter(options.address, m_parameter);
        const QList<std::uint16_t> regs = core::registersOf(back.result.reply);
        // The entry records the attempt; readBack stays empty when the read gave no register.
        core::JournalEntry entry =
            line.journalEntry(core::JournalKind::ParameterWrite, options.address);
        entry.parameter = m_parameter;
        entry.written = value;
        if (back.ok() && !regs.isEmpty())
            entry.readBack = regs.front();
        // Journalled before the test below, so that a write whose read-back failed is recorded
        // too.
        line.journal(entry);
        // Past this point readBack is set, so `regs` has a first element for front().
        if (!entry.readBack)
            co_return line.failure(back, what + Texts::tr(" (read back)"));
        const QString written = core::formatParameter(m_parameter, value);
        const QString readBack = core::formatParameter(m_parameter, regs.front());
        // Compares the raw registers, not the formatted texts, so formatting cannot hide a
        // difference.
        const bool verified = regs.front() == value;
        // Written before the verdict is acted on: a mismatch still gives a result with both
        // values, then the complaint and exit status 1.
        run.out.write(ParameterWrite{options.address, m_parameter, written, value, readBack,
                                     regs.front(), verified});
        if (!verified) {
            complain(Texts::tr("%1: the device holds %2, not %3").arg(what, readBack, written));
            co_return Exit::Refused;
        }
        co_return Exit::Ok;
    }

private:
    int m_parameter = 0;  // 0..2
    QString m_value;      // as typed, checked by check()
    bool m_force = false; // write a value outside the documented range too
};

} // namespace

// The name has to be the two words with one blank, as commandOf() joins them. Each make() call
// goes through makeCommand, so the entry itself holds no state of a run.
extern const CommandEntry kParamSetCommand{
    u"param set",
    QT_TRANSLATE_NOOP(
        "cli", R"(  param set 1|2|3 VALUE [--force] write it, read it back, fail if it differs;
                                  the values the device documents:
                                  1 range scaling coefficient 0.2 to 5.0,
                                  2 communication mode 1 (query) or
                                  2 (active upload and query),
                                  3 active-upload interval 1 to 65000 s;
                                  --force writes any 16-bit value
      sensortool-cli --port COM1 param set 3 10
)"),
    makeCommand<ParamSetCommand>};

} // namespace cli
