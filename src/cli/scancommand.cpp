// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"
#include "line.h"
#include "output.h"
#include "platform/interrupts.h"
#include "registry.h"
#include "writer.h"

#include "commands/scan.h"

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace cli {

namespace {

// What an interrupted scan left untried, in words: the addresses from the one
// asked last (its reply was not awaited) at its rate, and the rates after it.
QString notScanned(const commands::ScanPlan& plan, const commands::ScanSummary& summary,
                   int lineRate) {
    const QList<int> bauds = plan.bauds.isEmpty() ? QList<int>{lineRate} : plan.bauds;
    QStringList parts;
    qsizetype next = 0;
    if (summary.lastTried) {
        parts << Texts::tr("addresses %1-%2 at %3 baud")
                     .arg(*summary.lastTried)
                     .arg(plan.to)
                     .arg(summary.lastTriedBaud);
        next = bauds.indexOf(summary.lastTriedBaud) + 1;
    }
    for (qsizetype i = next; i < bauds.size(); ++i)
        parts << Texts::tr("addresses %1-%2 at %3 baud").arg(plan.from).arg(plan.to).arg(bauds[i]);
    return parts.join(QStringLiteral(", "));
}

bool stderrIsTerminal() {
#ifdef Q_OS_UNIX
    return ::isatty(STDERR_FILENO) == 1;
#else
    return false;
#endif
}

// scan: every address of the range at each rate, then the address query; one
// result per responder.
class ScanCommand final : public Command {
public:
    bool option(Args& a, const QString& name) override {
        if (name == u"--from") {
            m_plan.from = wholeNumber(name, a.value(name), 1, kHighestStation);
        } else if (name == u"--to") {
            m_plan.to = wholeNumber(name, a.value(name), 1, kHighestStation);
        } else if (name == u"--bauds") {
            m_plan.bauds.clear();
            for (const QString& rate : a.value(name).split(u','))
                if (!m_plan.bauds.contains(lineRate(name, rate)))
                    m_plan.bauds.append(lineRate(name, rate));
        } else {
            return false;
        }
        return true;
    }

    void check(const Options&) override {
        if (m_plan.from > m_plan.to)
            fail(Texts::tr("scan: --from %1 lies above --to %2").arg(m_plan.from).arg(m_plan.to));
    }

    core::Task<Exit> run(Run& run) override {
        Line& line = *run.line;
        m_plan.timeoutMs = run.options.timeoutMs.value_or(0);
        commands::Scanner scanner(line.exchanger());
        QObject::connect(&run.interrupts, &Interrupts::interrupted, &scanner,
                         &commands::Scanner::stop);
        // On a terminal, one line that says how far the scan got, overwritten at
        // every address and cleared before anything else is said; never in a
        // pipe, nor beside JSON.
        const bool progress = run.out.besideProgress() && stderrIsTerminal();
        const auto clearProgress = [progress] {
            if (progress)
                std::fputs("\r\033[K", stderr);
        };
        int answered = 0;
        QObject::connect(&scanner, &commands::Scanner::responder,
                         [&](const commands::Responder& r) {
                             clearProgress();
                             ++answered;
                             run.out.write(r);
                         });
        QObject::connect(&scanner, &commands::Scanner::addressQueryGarbled,
                         [&](int baud, core::Verdict v) {
                             clearProgress();
                             say(Texts::tr("warning: the address query at %1 baud got a garbled "
                                           "reply (%2): several sensors answer")
                                     .arg(baud)
                                     .arg(core::verdictWord(v)));
                         });
        if (progress)
            QObject::connect(&scanner, &commands::Scanner::addressTried,
                             [&answered](int baud, int tried, int addresses) {
                                 std::fprintf(stderr, "\r\033[Kscan %d: %d/%d, %d found", baud,
                                              tried, addresses, answered);
                                 std::fflush(stderr);
                             });
        const QList<commands::Responder> found = co_await scanner.run(m_plan);
        clearProgress();
        const commands::ScanSummary& summary = scanner.summary();
        if (summary.strayBytes > 0)
            say(Texts::tr("dropped %1 stray bytes: no reply to the scan's requests")
                    .arg(summary.strayBytes));
        if (summary.portLost) {
            complain((summary.lastTried
                          ? Texts::tr("scan incomplete, last address tried %1 at %2 baud")
                                .arg(*summary.lastTried)
                                .arg(summary.lastTriedBaud)
                          : Texts::tr("scan incomplete, no address tried")) +
                     Texts::tr(": the port was lost: %1").arg(summary.portError));
            co_return Exit::Port;
        }
        if (scanner.stopped()) {
            // A cut-short scan is no answer to "which stations are there": it
            // says what it left untried, and the run fails.
            const ScanInterrupted cut{summary.lastTried, summary.lastTriedBaud,
                                      notScanned(m_plan, summary, line.comm().lineRate())};
            complain(Texts::tr("scan interrupted; not done: %1").arg(cut.notDone));
            run.out.write(cut);
            co_return Exit::NoReply;
        }
        if (found.isEmpty()) {
            complain(Texts::tr("no station answered"));
            co_return Exit::NoReply;
        }
        co_return Exit::Ok;
    }

private:
    // The range and rates of the options; the timeout is the global one.
    commands::ScanPlan m_plan;
};

} // namespace

extern const CommandEntry kScanCommand{
    u"scan", QT_TRANSLATE_NOOP("cli", R"(  scan [--from 1] [--to 247] [--bauds LIST]
                                  find the stations on the bus (addresses
                                  1 to 247; rates of 4800, 9600, 14400, 19200)
      sensortool-cli --port COM1 scan --to 35 --bauds 9600,19200
)"),
    makeCommand<ScanCommand>};

} // namespace cli
