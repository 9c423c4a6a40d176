// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

namespace cli {

commands::BusFields stationFields(const Options& o) {
    commands::BusFields fields;
    fields.station = QString::number(o.address);
    return fields;
}

void Command::positionals(Args&) {}

bool Command::option(Args&, const QString&) {
    return false;
}

bool Command::takesStationList() const {
    return false;
}

void Command::check(const Options&) {}

bool Command::usesLine() const {
    return true;
}

} // namespace cli
