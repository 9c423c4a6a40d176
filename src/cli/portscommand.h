// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

namespace cli {

// ports: COM1..COM16, the device each stands for and whether it opens.
class PortsCommand final : public Command {
public:
    bool usesLine() const override { return false; }
    Exit run(Run& run) override;
};

} // namespace cli
