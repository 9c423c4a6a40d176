// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "options.h"

#include <memory>
#include <QString>

namespace cli {

class Args;
class Interrupts;
class Line;
class Writer;

// What a command runs with.
struct Run {
    const Options& options;
    Writer& out;
    Interrupts& interrupts;
    QString programDir;
    // The opened line; null for a command that uses none.
    Line* line = nullptr;
};

// One command of the tool: its own arguments and checks, and its run, which
// hands its results to the writer and says the rest on standard error.
class Command {
public:
    virtual ~Command() = default;

    // The arguments that come right after the command's name.
    virtual void positionals(Args& a, Options& o);
    // One of the command's options, its name taken from `a` (the value not
    // yet): false when the command has no option of that name.
    virtual bool option(Args& a, const QString& name, Options& o);
    // Whether --addr may name several stations.
    virtual bool takesStationList() const;
    // The window's checks on the values, once every argument is read.
    virtual void check(Options& o);
    // Whether the command talks on a line (opened before run()).
    virtual bool usesLine() const;

    virtual Exit run(Run& run) = 0;
};

} // namespace cli
