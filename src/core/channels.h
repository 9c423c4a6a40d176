// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reply.h"

#include <array>
#include <QStringView>

namespace core {

// What every place that shows a reading shares about its channels and its
// line: one table each, read by the window, the command line, the trend and
// the bus view.

// The unit of each channel, in the order of the value boxes and of the
// registers of a measurement reply: illuminance, temperature, humidity, wind
// speed.
inline constexpr std::array<QStringView, kValueBoxes> kChannelUnits = {u"LX", u"℃", u"%RH", u"m/S"};

// The rates of the baud list, the only ones a serial line is set to, in the
// list's order.
inline constexpr std::array<int, 4> kLineRates = {4800, 9600, 14400, 19200};

// The port list's entries, COM1 to COM16.
inline constexpr int kPortCount = 16;

} // namespace core
