// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/channels.h"
#include "core/reading.h"

#include <QString>

namespace ui {

// The channel's name as the value boxes name it, in the window's language.
QString channelLabel(const core::Channel& channel);

// "25.3 ℃": a value as its box shows it, with the channel's unit.
QString valueText(const core::Channel& channel, const QString& value);

// "错误读数": what a channel that held its error reading shows in place of a
// value, in the window's language.
QString errorReadingText();

// "4660 LX  -10.50 ℃  60 %RH  0.02 m/S": the reading's values as the value
// boxes show them, with units, a channel with its error reading named so;
// its verdict in words when it has no values.
QString readingText(const core::Reading& reading);

// A round trip in milliseconds with one decimal, "—" without one.
QString roundTripText(const std::optional<double>& ms);

} // namespace ui
