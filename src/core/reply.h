#pragma once

#include "channels.h"
#include "requests.h"

#include <array>
#include <cstdint>
#include <optional>
#include <QByteArrayView>
#include <QString>

namespace core {

// Text of a measurement register value in the value box of a channel
// (0..kValueBoxes - 1): the channel's error reading shows as "0", any other
// value as the channel's scaling gives it. Exact integer arithmetic, no
// floating point.
QString formatMeasurement(int channel, std::uint16_t v);

// True when v counts as an error reading on this channel. Registers past the
// channels (a longer read) count kErrorReading as one.
inline bool isErrorReading(int channel, std::uint16_t v) {
    if (channel < kValueBoxes)
        return kChannels[static_cast<std::size_t>(channel)].errorReading == v;
    return v == kErrorReading;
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
