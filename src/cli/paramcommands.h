// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

namespace cli {

// param get N: one parameter of the station, as the window shows it.
class ParamGetCommand final : public Command {
public:
    void positionals(Args& a, Options& o) override;
    void check(Options& o) override;
    Exit run(Run& run) override;
};

// param set N VALUE: writes the parameter, reads it back and fails when the
// device holds another value.
class ParamSetCommand final : public Command {
public:
    void positionals(Args& a, Options& o) override;
    bool option(Args& a, const QString& name, Options& o) override;
    void check(Options& o) override;
    Exit run(Run& run) override;
};

} // namespace cli
