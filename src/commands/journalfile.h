// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/journal.h"

#include <QString>

namespace commands {

// The commissioning journal of a settings folder: journal.jsonl beside
// comm.set, shared by the window and the command line.
QString journalPath(const QString& settingsDir);

// An entry of the kind, made now by `program` on the bus `port`.
core::JournalEntry journalEntry(core::JournalKind kind, const QString& program, const QString& port,
                                int address);

// Appends one entry, its line whole or not at all. False with the reason; a
// path that holds anything but a regular file is refused.
bool appendJournal(const QString& settingsDir, const core::JournalEntry& entry, QString* error);

// The journal as it stands; empty when there is none or it is not a
// regular file.
core::Journal readJournal(const QString& settingsDir);

} // namespace commands
