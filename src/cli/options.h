// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

#include <memory>
#include <optional>
#include <QStringList>

namespace cli {

struct Parsed {
    enum class Kind { Run, Help, Version, Error };
    Kind kind = Kind::Run;
    Options options;                  // the global ones
    std::unique_ptr<Command> command; // with Kind::Run, holding its own options
    QString error;                    // with Kind::Error
};

// Reads the command line (without the program name). Every value is checked
// here, with the window's checks where the window has one, so that a refused
// value never gets as far as the line.
Parsed parseArguments(const QStringList& args);

// --lang among the global options, before anything else is looked at: the
// language comes first, for every message of the run.
std::optional<Language> requestedLanguage(const QStringList& args);

QString helpText();

} // namespace cli
