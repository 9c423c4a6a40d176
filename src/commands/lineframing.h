// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QSettings;

namespace commands {

enum class Parity : char { None = 'N', Even = 'E', Odd = 'O' };

// The line's parity and stop bits: the preference [line] of sensortool.ini,
// which comm.set (port and rate) has no room for. Every Settings the
// handlers give the serial control carries them with the rate it names, on
// 8 data bits. The default, N and 1, is the line comm.set alone describes.
struct LineFraming {
    static constexpr const char* kParityKey = "line/parity";
    static constexpr const char* kStopBitsKey = "line/stopBits";

    Parity parity = Parity::None;
    int stopBits = 1;

    // "RATE,P,8,S".
    QString settingsAt(int rate) const;

    // A value that is no parity N/E/O or no stop bits 1/2 reads as the default.
    static LineFraming read(const QSettings& settings);
    void write(QSettings& settings) const;

    friend bool operator==(const LineFraming&, const LineFraming&) = default;
};

} // namespace commands
