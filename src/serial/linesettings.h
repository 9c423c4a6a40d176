// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace serial {

// The settings of a serial line: rate, parity ('N', 'E', 'O'), data bits and
// stop bits, as "RATE,P,D,S" names them (parseLineSettings(), serialcontrol.h).
struct LineSettings {
    int rate = 0;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
};

} // namespace serial
