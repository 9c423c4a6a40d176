// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/session.h"

// Runs one tick of the poll timer and tells whether it found the port ready
// to send: the poll count lblCounter shows moved on by one (from 0 when it
// had passed 65535). A tick that finds the port not ready counts nothing,
// sends nothing and tells nothing; one that finds it ready queries (or, on a
// closed port, tells so).
inline bool pollTickCounts(commands::Session& s) {
    const int before = s.panel.text(commands::Field::lblCounter).toInt();
    s.pollTimerTick();
    const int expected = (before > 65535 ? 0 : before) + 1;
    return s.panel.text(commands::Field::lblCounter) == QString::number(expected);
}
