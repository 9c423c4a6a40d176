// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <QStringView>
#include <QtGlobal>

namespace core {

// What every place that shows a reading shares about its channels and its
// line: one table each, read by the window, the command line, the record,
// the publisher, the trend and the bus view.

// How a channel's register becomes the text of its value box.
enum class Scaling : std::uint8_t {
    // The register value as it stands: 0..65535.
    Whole,
    // Hundredths: v/100 without trailing zeros for 0..20000, (v - 65536)/100
    // as "#0.00" for 20001..65534 (below zero).
    Hundredths,
};

// The decimals a channel's value has: its resolution is 10^-decimals (1 for
// Whole, 0.01 for Hundredths). The trend labels its axis with no more.
constexpr int decimalsOf(Scaling s) {
    switch (s) {
    case Scaling::Whole:
        return 0;
    case Scaling::Hundredths:
        return 2;
    }
    return 0;
}

// The side of the trend's chart that carries a channel's value axis.
enum class AxisSide : std::uint8_t { Left, Right };

struct Channel {
    // The channel's name in the CSV columns, the JSON record and the MQTT
    // topics: lower-case ASCII, fixed whatever the language.
    const char* key;
    // The value box's name, Chinese, translated in context "ui::ChannelText"
    // (the bus view's columns, the record page).
    const char* label;
    // The trend's shorter name of it, translated in context "ui::TrendWindow"
    // (its check box, readout and picture title).
    const char* trendLabel;
    // The caption left of its value box in the window, spaced out to the
    // caption's width; translated in context "ui::FrmMain".
    const char* caption;
    QStringView unit;
    Scaling scaling;
    // The register value the sensor sends for "no measurement": it shows as
    // "0" and counts as an error reading. None where every value is one.
    std::optional<std::uint16_t> errorReading;
    // The trend's line and axis colour, 0xRRGGBB, and the side of its axis.
    std::uint32_t trendColour;
    AxisSide trendAxis;
    // Whether a query paints the value box red until a reply fills it. The
    // wind box never turns red: it keeps its colour when no reply comes.
    bool redUntilAnswered;
};

// The register the sensor sends for a channel without a measurement.
inline constexpr std::uint16_t kErrorReading = 0xFFFF;

// The channels in the order of the value boxes and of the registers of a
// measurement reply (register 0 first).
inline constexpr std::array kChannels = {
    Channel{"illuminance", QT_TRANSLATE_NOOP("ui::ChannelText", "光照度"),
            QT_TRANSLATE_NOOP("ui::TrendWindow", "照度"),
            QT_TRANSLATE_NOOP("ui::FrmMain", "光 照 度"), u"LX", Scaling::Whole, std::nullopt,
            0xC08000, AxisSide::Left, true},
    Channel{"temperature", QT_TRANSLATE_NOOP("ui::ChannelText", "温度"),
            QT_TRANSLATE_NOOP("ui::TrendWindow", "温度"),
            QT_TRANSLATE_NOOP("ui::FrmMain", "温     度"), u"℃", Scaling::Hundredths, kErrorReading,
            0xC02020, AxisSide::Left, true},
    Channel{"humidity", QT_TRANSLATE_NOOP("ui::ChannelText", "湿度"),
            QT_TRANSLATE_NOOP("ui::TrendWindow", "湿度"),
            QT_TRANSLATE_NOOP("ui::FrmMain", "湿     度"), u"%RH", Scaling::Hundredths,
            kErrorReading, 0x2060C0, AxisSide::Right, true},
    Channel{"wind", QT_TRANSLATE_NOOP("ui::ChannelText", "风速"),
            QT_TRANSLATE_NOOP("ui::TrendWindow", "风速"),
            QT_TRANSLATE_NOOP("ui::FrmMain", "风     速"), u"m/S", Scaling::Hundredths,
            kErrorReading, 0x209040, AxisSide::Right, false},
};

// One value box per channel; a measurement read asks for this many registers
// unless told otherwise.
inline constexpr int kValueBoxes = static_cast<int>(kChannels.size());

// The rates of the baud list, the only ones a serial line is set to, in the
// list's order.
inline constexpr std::array<int, 4> kLineRates = {4800, 9600, 14400, 19200};

// The port list's entries, COM1 to COM16.
inline constexpr int kPortCount = 16;

} // namespace core
