// SPDX-License-Identifier: GPL-3.0-or-later
#include "journalfile.h"

#include "serial/outputfile.h"
#include "serial/settingsfile.h"

#include <QDir>
#include <QFile>

namespace commands {

namespace {

// Far beyond years of commissioning; a journal past it is read up to there.
constexpr qint64 kJournalReadLimit = 64 * 1024 * 1024;

} // namespace

QString journalPath(const QString& settingsDir) {
    // Only joins the names; neither the folder nor the file is created here.
    return QDir(settingsDir).filePath(QStringLiteral("journal.jsonl"));
}

core::JournalEntry journalEntry(core::JournalKind kind, const QString& program, const QString& port,
                                int address) {
    core::JournalEntry e;
    e.kind = kind;
    // Local time at which the entry is made, which may lie before the moment it is appended.
    e.time = QDateTime::currentDateTime();
    e.program = program;
    e.port = port;
    e.address = address;
    return e;
}

bool appendJournal(const QString& settingsDir, const core::JournalEntry& entry, QString* error) {
    // Opened for this one entry and closed when file goes out of scope, so no handle stays open
    // between entries.
    QFile file;
    if (!serial::openOutputFile(file, journalPath(settingsDir), serial::OutputMode::Append, error))
        return false;
    return serial::appendWhole(file, core::journalLine(entry), error);
}

core::Journal readJournal(const QString& settingsDir) {
    const auto content = serial::readRegularFile(journalPath(settingsDir), kJournalReadLimit);
    // A failed read gives no reason, only the empty journal a missing file gives.
    return content ? core::parseJournal(*content) : core::Journal{};
}

} // namespace commands
