// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

#include <memory>
#include <QString>
#include <QStringView>
#include <span>

namespace cli {

// A command as the command line names it; each command's file defines its
// entry beside its class, and registry.cpp lists the entries.
struct CommandEntry {
    // One word, or two ("param get"): a word and its verb.
    QStringView name;
    // Its lines of --help, marked with QT_TRANSLATE_NOOP("cli", ...).
    const char* usage;
    std::unique_ptr<Command> (*make)();
};

// The `make` of a command's entry: a new command object, with its options
// as they are before the arguments are read.
template <class C> std::unique_ptr<Command> makeCommand() {
    return std::make_unique<C>();
}

// Every command, in the order --help lists them.
std::span<const CommandEntry* const> commandEntries();

// The commands' names for a sentence, in the run's language: "ports, read,
// ..., param get|set, ..." (the verbs of one word joined).
QString commandNames();

// The usage lines of every command, in the run's language.
QString commandsUsage();

} // namespace cli
