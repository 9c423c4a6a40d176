#pragma once

#include "requests.h"

#include <array>
#include <cstdint>
#include <optional>
#include <QByteArrayView>
#include <QString>

namespace core {

inline constexpr int kValueBoxes = 4;
inline constexpr std::uint16_t kErrorReading = 0xFFFF;

// Text of a measurement register value in its value box. Channel 0 shows the
// whole register value; other channels show v/100 (no trailing zeros) for
// 0..20000, (v - 65536)/100 as "#0.00" for 20001..65534, and "0" for the error
// reading 65535. Exact integer arithmetic, no floating point.
QString formatMeasurement(int channel, std::uint16_t v);

// True when v counts as an error reading on this channel.
inline bool isErrorReading(int channel, std::uint16_t v) {
    return channel != 0 && v == kErrorReading;
}

// Text of a parameter value: index 0 is v/10000 as "#0.0000", 1 and 2 the
// whole register value.
QString formatParameter(int index, std::uint16_t v);

// What one data-received block changes, worked out without touching the
// window so it can be tested by tables and fuzzed.
struct ReplyEffects {
    int errorReadings = 0;
    std::array<std::optional<QString>, kValueBoxes> values; // filled boxes turn black
    std::optional<QString> parameter;                       // text for the box at ParamIndex
    std::optional<QString> address;                         // for txtSetID(0) and txtStationID
    bool resetReceive = false; // measurement replies re-arm the receive side
};

// Decodes a block by reply kind. A register pair is decoded only when both of
// its bytes arrived; pairs are bounded by recLength - 3 as well.
ReplyEffects decodeBlock(QByteArrayView block, ReplyKind recKind, int recLength, int paramIndex);

} // namespace core
