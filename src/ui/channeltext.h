// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/channels.h"
#include "core/reading.h"

#include <array>
#include <QString>

namespace ui {

// The four channels as the value boxes name them (to translate in context
// "ui::ChannelText"); their units are core::kChannelUnits.
inline constexpr std::array<const char*, core::kValueBoxes> kChannelLabels = {
    QT_TRANSLATE_NOOP("ui::ChannelText", "光照度"), QT_TRANSLATE_NOOP("ui::ChannelText", "温度"),
    QT_TRANSLATE_NOOP("ui::ChannelText", "湿度"), QT_TRANSLATE_NOOP("ui::ChannelText", "风速")};

// "4660 LX  -10.50 ℃  60 %RH  0.02 m/S": the reading's values as the value
// boxes show them, with units; its verdict in words when it has no values.
QString readingText(const core::Reading& reading);

// A round trip in milliseconds with one decimal, "—" without one.
QString roundTripText(const std::optional<double>& ms);

} // namespace ui
