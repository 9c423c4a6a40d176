// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

#include "commands/checks.h"
#include "core/frames.h"

#include <QString>

namespace cli {

class Args;

// The options of the measurement read, taken by read and poll: the bus
// fields beside the station (--function, --start, --length), and the read
// they give once checked.
class MeasurementReadOptions {
public:
    // One of its options: false when `name` is none of them.
    bool option(Args& a, const QString& name);
    // The window's checks of the fields, with the station of --addr.
    void check(const Options& global);

    // The request to `station`, checksum bytes still 0 (after check()).
    core::Frame frame(int station) const;

private:
    commands::BusFields m_bus;
    core::MeasurementRead m_read;
};

} // namespace cli
