// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

#include <QString>

namespace platform {
class Interrupts;
}

namespace cli {

class Command;
using platform::Interrupts;

// One run of a command: opens the line the command talks on, runs it with
// the writer of the run's format and gives the exit code.
class Runner {
public:
    Runner(Options options, QString programDir, Interrupts& interrupts);

    // Runs the command to its end with the application's event loop, which
    // its waits return to; the exit code.
    Exit exec(Command& command);

private:
    core::Task<Exit> runCommand(Command& command, Run& run);

    Options m_o;
    QString m_programDir;
    Interrupts& m_interrupts;
};

} // namespace cli
