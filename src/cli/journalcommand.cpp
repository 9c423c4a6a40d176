// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"
#include "output.h"
#include "registry.h"
#include "writer.h"

#include "commands/journalfile.h"

namespace cli {

namespace {

// journal: the settings folder's commissioning journal, oldest first; with
// --addr the history of the device now at that address, on --port's bus or
// on each bus the journal names.
class JournalCommand final : public Command {
public:
    // The history comes from a file in the settings folder, so no port is opened; --port serves
    // here only to choose which bus's history is shown.
    bool usesLine() const override { return false; }

    core::Task<Exit> run(Run& run) override {
        const QString dir = settingsDirectory(run.programDir);
        const core::Journal journal = commands::readJournal(dir);
        // Damage is only warned about: the entries that could be read are still shown, and the
        // exit code does not change.
        if (journal.skipped > 0)
            complain(
                Texts::tr("warning: %n damaged line(s) of %1 skipped", nullptr, journal.skipped)
                    .arg(commands::journalPath(dir)));
        QList<core::JournalEntry> shown;
        if (run.options.stations.isEmpty()) {
            shown = journal.entries;
        } else {
            // Without --port the buses are gathered in the order the journal first names them. The
            // contains test keeps each one once, so entries on COM3, COM4, COM3 give two
            // histories, not three.
            QStringList ports;
            if (run.options.port)
                ports << *run.options.port;
            else
                for (const core::JournalEntry& e : journal.entries)
                    if (!ports.contains(e.port))
                        ports << e.port;
            // Histories are appended bus by bus, so with several buses the result is grouped by
            // port rather than merged by time.
            for (const QString& port : ports)
                shown += core::deviceHistory(journal, port, run.options.address);
        }
        // A failed write ends the run at that entry. With nothing to show the loop is skipped and
        // the result is still Ok.
        for (const core::JournalEntry& e : shown)
            if (!run.out.write(JournalLine{e}))
                co_return Exit::Output;
        co_return Exit::Ok;
    }
};

} // namespace

extern const CommandEntry kJournalCommand{
    u"journal",
    QT_TRANSLATE_NOOP(
        "cli",
        R"(  journal                         the commissioning journal: address changes,
                                  parameter writes and records of both
                                  programs; with --addr N the history of the
                                  device now at N (through its address changes)
      sensortool-cli journal --addr 20
)"),
    makeCommand<JournalCommand>};

} // namespace cli
