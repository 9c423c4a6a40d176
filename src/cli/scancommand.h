// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

namespace cli {

// scan: every address of the range at each rate, then the address query; one
// result per responder.
class ScanCommand final : public Command {
public:
    bool option(Args& a, const QString& name, Options& o) override;
    void check(Options& o) override;
    Exit run(Run& run) override;
};

} // namespace cli
