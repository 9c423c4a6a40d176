// SPDX-License-Identifier: GPL-3.0-or-later
#include "registry.h"

#include "language.h"

#include <array>

namespace cli {

// The commands, each defined in a file of its own beside its class.
extern const CommandEntry kPortsCommand, kReadCommand, kPollCommand, kListenCommand,
    kParamGetCommand, kParamSetCommand, kAddressGetCommand, kAddressSetCommand, kScanCommand,
    kRecordCommand, kJournalCommand, kRegsReadCommand, kRegsWriteCommand, kRawCommand;

namespace {

// In the order --help lists them. Each command's usage is translated whole: a
// translator sees its columns as they line up with the rest of --help.
const std::array kCommands = {
    &kPortsCommand,    &kReadCommand,       &kPollCommand,       &kListenCommand, &kParamGetCommand,
    &kParamSetCommand, &kAddressGetCommand, &kAddressSetCommand, &kScanCommand,   &kRecordCommand,
    &kJournalCommand,  &kRegsReadCommand,   &kRegsWriteCommand,  &kRawCommand,
};

} // namespace

std::span<const CommandEntry* const> commandEntries() {
    return kCommands;
}

QString commandNames() {
    QStringList names;
    QStringView word; // the first word of the last name of two words
    for (const CommandEntry* e : kCommands) {
        const qsizetype space = e->name.indexOf(u' ');
        const QStringView first = space < 0 ? e->name : e->name.left(space);
        if (space >= 0 && first == word) {
            names.back() += u'|';
            names.back() += e->name.mid(space + 1);
            continue;
        }
        names << e->name.toString();
        word = space < 0 ? QStringView() : first;
    }
    return names.join(Texts::tr(", ", "between the names of a list in a sentence"));
}

QString commandsUsage() {
    QString usage;
    for (const CommandEntry* e : kCommands)
        usage += Texts::tr(e->usage);
    return usage;
}

} // namespace cli
