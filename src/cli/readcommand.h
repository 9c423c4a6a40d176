// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

namespace cli {

// read: one measurement query, or each station of a list once.
class ReadCommand final : public Command {
public:
    bool option(Args& a, const QString& name, Options& o) override;
    bool takesStationList() const override { return true; }
    void check(Options& o) override;
    Exit run(Run& run) override;

private:
    Exit readStations(Run& run);
};

// The options of the measurement read (read's, and poll's too): false when
// `name` is none of them.
bool measurementOption(Args& a, const QString& name, Options& o);
// The window's checks of the measurement read's fields.
void checkMeasurementRead(const Options& o);

} // namespace cli
