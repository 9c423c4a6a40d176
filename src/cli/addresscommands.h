// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

namespace cli {

// address get: the address query, answered by the one sensor on the line.
class AddressGetCommand final : public Command {
public:
    Exit run(Run& run) override;
};

// address set NEW: the address change, verified by a read at the new address
// (which must answer) and at the old one (which must not).
class AddressSetCommand final : public Command {
public:
    void positionals(Args& a, Options& o) override;
    void check(Options& o) override;
    Exit run(Run& run) override;
};

} // namespace cli
