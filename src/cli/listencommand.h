// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

namespace cli {

// listen: sends nothing; the active uploads heard, as readings.
class ListenCommand final : public Command {
public:
    bool option(Args& a, const QString& name, Options& o) override;
    bool takesStationList() const override { return true; }
    Exit run(Run& run) override;
};

} // namespace cli
