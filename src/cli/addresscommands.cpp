// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"
#include "line.h"
#include "output.h"
#include "registry.h"
#include "writer.h"

#include "commands/addresscheck.h"
#include "commands/resultjson.h"
#include "core/frames.h"
#include "core/numbers.h"

namespace cli {

namespace {

// address get: the address query, answered by the one sensor on the line.
class AddressGetCommand final : public Command {
public:
    core::Task<Exit> run(Run& run) override {
        Line& line = *run.line;
        const commands::ExchangeOutcome o = co_await line.exchanger().exchange(
            core::RequestKind::AddressQuery, core::addressQueryBytes());
        if (!o.ok())
            co_return line.failure(o, QStringLiteral("address get"));
        run.out.write(AddressReply{static_cast<std::uint8_t>(o.result.reply[3]), o.result.rttMs,
                                   o.result.judgement.verdict});
        co_return Exit::Ok;
    }
};

} // namespace

extern const CommandEntry kAddressGetCommand{
    u"address get",
    QT_TRANSLATE_NOOP(
        "cli", R"(  address get                     ask the sensor for its address (FA 25 ...)
      sensortool-cli --port COM1 address get
)"),
    makeCommand<AddressGetCommand>};

namespace {

const char* const kInterrupted = QT_TRANSLATE_NOOP("cli", "interrupted");

// What a read of the check got: its verdict, and its values when it was ok.
QString described(const Writer& out, const commands::ExchangeOutcome& o) {
    if (!o.done())
        return out.phrase(kInterrupted);
    const core::Reading r = core::readingOf(o.result, {});
    QString s = commands::verdictWithCode(r.verdict, r.exceptionCode);
    if (r.ok())
        s += QStringLiteral("  ") + valuesText(r);
    return s;
}

// Why the change is not verified.
QString unverified(const Writer& out, const commands::AddressCheck& check, const AddressChange& c,
                   core::Verdict changeVerdict) {
    if (!check.changeAnswered())
        return changeVerdict == core::Verdict::Timeout
                   ? out.phrase(QT_TRANSLATE_NOOP("cli", "no reply to the change"))
                   : out.phrase(QT_TRANSLATE_NOOP("cli", "no valid reply to the change (%1)"))
                         .arg(core::verdictWord(changeVerdict));
    if (!check.newAnswers())
        return out.phrase(QT_TRANSLATE_NOOP("cli", "no answer at %1")).arg(c.to);
    if (check.oldAnswers())
        return out.phrase(QT_TRANSLATE_NOOP("cli", "the old address %1 still answers")).arg(c.from);
    return out.phrase(kInterrupted);
}

// address set NEW: the address change, verified by a read at the new address
// (which must answer) and at the old one (which must not).
class AddressSetCommand final : public Command {
public:
    void positionals(Args& a) override { m_newAddress = a.positional(Texts::tr("new address")); }

    void check(const Options& global) override {
        refuseIf(commands::refuseAddressChange(stationFields(global).station, m_newAddress),
                 QStringLiteral("address set %1").arg(m_newAddress),
                 Texts::tr("a whole number from 1 to %1").arg(commands::kMaxNewAddress));
        // The window takes the integer part of the field ("5.5" is 5); on a
        // command line a fraction is a typing error, never an address.
        wholeNumber(QStringLiteral("address set"), m_newAddress, 1, commands::kMaxNewAddress);
    }

    core::Task<Exit> run(Run& run) override {
        Line& line = *run.line;
        const int from = run.options.address;
        const int to = static_cast<int>(*core::integerPartByte(m_newAddress));
        const commands::ExchangeOutcome change = co_await line.exchanger().exchange(
            core::RequestKind::AddressChange,
            core::addressChangeBytes(static_cast<std::uint8_t>(from),
                                     static_cast<std::uint8_t>(to)));
        if (change.status != commands::ExchangeStatus::Done)
            co_return line.failure(change, QStringLiteral("address set"));
        const core::Judgement& cj = change.result.judgement;
        // A refusal comes from the old address, which the device keeps.
        if (cj.verdict == core::Verdict::Exception)
            co_return line.failure(change, QStringLiteral("address set %1").arg(to));

        // Verified takes the change's own reply from the new address, then an
        // answer there and none at the old address, each by the measurement
        // read the window starts with.
        const commands::AddressCheck check =
            co_await commands::checkAddress(line.exchanger(), change.result);
        AddressChange c;
        c.from = from;
        c.to = to;
        c.change = commands::verdictWithCode(cj.verdict, cj.exceptionCode);
        c.atNew = described(run.out, check.atNew);
        if (check.atOld)
            c.atOld = described(run.out, *check.atOld);
        c.verified = check.verified();
        core::JournalEntry entry = line.journalEntry(core::JournalKind::AddressChange, to);
        entry.from = from;
        entry.verified = c.verified;
        line.journal(entry);
        if (!c.verified)
            c.reason = unverified(run.out, check, c, cj.verdict);
        run.out.write(c);
        if (c.verified)
            co_return Exit::Ok;
        if (!check.newAnswers())
            say(Texts::tr("warning: the device does not answer at its new address %1").arg(to));
        else if (!check.changeAnswered())
            // Without the change's reply, what answers there may have been there before.
            say(Texts::tr("warning: a device answers at %1, but the change got no reply: it "
                          "may be another device that already has address %1")
                    .arg(to));
        if (check.oldAnswers())
            say(Texts::tr("warning: the old address %1 still answers").arg(from));
        co_return check.changeAnswered() ? Exit::Refused : Exit::NoReply;
    }

private:
    QString m_newAddress; // as typed, checked by check()
};

} // namespace

extern const CommandEntry kAddressSetCommand{
    u"address set",
    QT_TRANSLATE_NOOP("cli",
                      R"(  address set NEW                 change the address (1..35) and verify it
      sensortool-cli --port COM1 --addr 1 address set 5
)"),
    makeCommand<AddressSetCommand>};

} // namespace cli
