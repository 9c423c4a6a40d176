// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

namespace cli {

void Command::positionals(Args&, Options&) {}

bool Command::option(Args&, const QString&, Options&) {
    return false;
}

bool Command::takesStationList() const {
    return false;
}

void Command::check(Options&) {}

bool Command::usesLine() const {
    return true;
}

} // namespace cli
