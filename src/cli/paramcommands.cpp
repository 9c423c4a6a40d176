// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandset.h"

#include "args.h"
#include "line.h"
#include "output.h"
#include "registry.h"
#include "writer.h"

#include "core/frames.h"
#include "core/reply.h"

namespace cli {

namespace {

// The parameters as the command line names them, in the order of
// commands::kDocumentedRanges.
constexpr const char* kParameterNames[commands::kParameterCount] = {
    QT_TRANSLATE_NOOP("cli", "range scaling coefficient"),
    QT_TRANSLATE_NOOP("cli", "communication mode"),
    QT_TRANSLATE_NOOP("cli", "active-upload interval"),
};

// "range scaling coefficient 0.2–5.0"
QString documentedRange(int parameter) {
    return Texts::tr(kParameterNames[parameter]) + u' ' + commands::documentedRangeText(parameter);
}

// The parameter's number (1..3) as its index.
int parameterIndex(Args& a) {
    return wholeNumber(Texts::tr("parameter"),
                       a.positional(Texts::tr("parameter number (1, 2 or 3)")), 1,
                       commands::kParameterCount) -
           1;
}

// param get N: one parameter of the station, as the window shows it.
class ParamGetCommand final : public Command {
public:
    void positionals(Args& a, Options& o) override { o.parameter = parameterIndex(a); }

    void check(Options& o) override {
        refuseIf(commands::refuseParameterRead(o.bus, o.parameter), QStringLiteral("param get"),
                 Texts::tr("--addr 1 to %1").arg(kHighestStation));
    }

    core::Task<Exit> run(Run& run) override {
        const Options& options = run.options;
        Line& line = *run.line;
        const commands::ExchangeOutcome o = co_await line.readParameter(options.address);
        const QString what = QStringLiteral("param get %1").arg(options.parameter + 1);
        const QList<std::uint16_t> regs = core::registersOf(o.result.reply);
        if (!o.ok() || regs.isEmpty())
            co_return line.failure(o, what);
        run.out.parameter({options.address, options.parameter,
                           core::formatParameter(options.parameter, regs.front()), regs.front(),
                           o.result.judgement.verdict});
        co_return Exit::Ok;
    }
};

} // namespace

const CommandEntry kParamGetCommand{
    u"param get",
    QT_TRANSLATE_NOOP("cli", R"(  param get 1|2|3                 read a parameter: 1 range scaling
                                  coefficient, 2 communication mode,
                                  3 active-upload interval
      sensortool-cli --port COM1 param get 1
)"),
    []() -> std::unique_ptr<Command> { return std::make_unique<ParamGetCommand>(); }};

namespace {

// param set N VALUE: writes the parameter, reads it back and fails when the
// device holds another value.
class ParamSetCommand final : public Command {
public:
    void positionals(Args& a, Options& o) override {
        o.parameter = parameterIndex(a);
        o.value = a.positional(Texts::tr("value"));
    }

    bool option(Args& a, const QString& name, Options& o) override {
        if (name != u"--force")
            return false;
        a.noInlineValue(name);
        o.force = true;
        return true;
    }

    void check(Options& o) override {
        refuseIf(
            commands::refuseParameterWrite(o.parameter, o.value, o.bus.station),
            QStringLiteral("param set %1 %2").arg(o.parameter + 1).arg(o.value),
            Texts::tr("%1; --force writes any 16-bit value").arg(documentedRange(o.parameter)));
        // The window writes whatever fits in 16 bits; here a value the device does not
        // document needs --force.
        if (!o.force && !commands::withinDocumentedRange(o.parameter, o.value))
            fail(Texts::tr("param set %1 %2: outside the %3 the device documents (--force "
                           "writes it anyway)")
                     .arg(o.parameter + 1)
                     .arg(o.value, documentedRange(o.parameter)));
    }

    core::Task<Exit> run(Run& run) override {
        const Options& options = run.options;
        Line& line = *run.line;
        const std::uint16_t value =
            *commands::parameterRegisterValue(options.parameter, options.value);
        const QString what = QStringLiteral("param set %1").arg(options.parameter + 1);
        const commands::ExchangeOutcome write = co_await line.exchanger().exchange(
            core::RequestKind::ParameterWrite,
            core::parameterWriteBytes(static_cast<std::uint8_t>(options.address), options.parameter,
                                      value));
        if (write.status != commands::ExchangeStatus::Done ||
            write.result.judgement.verdict == core::Verdict::Exception)
            co_return line.failure(write, what);
        if (!write.ok())
            complain(Texts::tr("%1: the write got no valid reply (%2); reading back")
                         .arg(what, core::verdictWord(write.result.judgement.verdict)));
        const commands::ExchangeOutcome back = co_await line.readParameter(options.address);
        const QList<std::uint16_t> regs = core::registersOf(back.result.reply);
        if (!back.ok() || regs.isEmpty())
            co_return line.failure(back, what + Texts::tr(" (read back)"));
        const QString written = core::formatParameter(options.parameter, value);
        const QString readBack = core::formatParameter(options.parameter, regs.front());
        const bool verified = regs.front() == value;
        run.out.parameterWritten(
            {options.address, options.parameter, written, value, readBack, regs.front(), verified});
        if (!verified) {
            complain(Texts::tr("%1: the device holds %2, not %3").arg(what, readBack, written));
            co_return Exit::Refused;
        }
        co_return Exit::Ok;
    }
};

} // namespace

const CommandEntry kParamSetCommand{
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
    []() -> std::unique_ptr<Command> { return std::make_unique<ParamSetCommand>(); }};

} // namespace cli
