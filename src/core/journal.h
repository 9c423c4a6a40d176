// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

namespace core {

// The commissioning journal: one JSON object per line, appended by the window
// and the command line alike, never rewritten. Each line is one event.
enum class JournalKind {
    AddressChange,  // an address change and whether its check verified it
    ParameterWrite, // a parameter written and what was read back
    Record,         // a commissioning record made
};

struct JournalEntry {
    JournalKind kind = JournalKind::Record;
    QDateTime time;
    QString program; // "sensortool" or "sensortool-cli"
    QString port;    // the bus, as the user named it
    int address = 0; // the station; for a change, its new address
    // AddressChange
    int from = 0;
    bool verified = false;
    // ParameterWrite: the parameter (0..2), the register written, the one read back
    int parameter = 0;
    std::uint16_t written = 0;
    std::optional<std::uint16_t> readBack;
    // Record: the record's file
    QString file;
};

// The line for an entry, ending in '\n'.
QByteArray journalLine(const JournalEntry& entry);

// A journal as read: the entries in their order, and how many lines were
// skipped (torn by a crash, not JSON, or not an entry of a known kind).
struct Journal {
    QList<JournalEntry> entries;
    int skipped = 0;
};

Journal parseJournal(QByteArrayView content);

// The entries of one device on a bus, oldest first: those of the station
// at `address` and, going back through each verified change that led to it,
// those of the addresses it had before (7 → 20 is one device).
QList<JournalEntry> deviceHistory(const Journal& journal, const QString& port, int address);

// The last address change on the bus whose new address is `address`, when no
// later change moved the station away again.
std::optional<JournalEntry> lastChangeTo(const Journal& journal, const QString& port, int address);

// The JSON key of a kind: "address_change", "parameter_write", "record".
QString journalKindKey(JournalKind kind);

} // namespace core
