// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

namespace cli {

// poll: the measurement read repeated, of one station or of each of a list
// every round, to standard output, the CSV file and the broker; a summary at
// the end.
class PollCommand final : public Command {
public:
    bool option(Args& a, const QString& name, Options& o) override;
    bool takesStationList() const override { return true; }
    void check(Options& o) override;
    Exit run(Run& run) override;
};

} // namespace cli
