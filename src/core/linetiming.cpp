// SPDX-License-Identifier: GPL-3.0-or-later
#include "linetiming.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// Modbus RTU closes a frame with at least 3.5 character times of silence.
constexpr double kFrameGapCharacters = 3.5;

} // namespace

double charTimeUs(int baud) {
    return kBitsPerCharacter * 1e6 / baud;
}

double frameTimeUs(int bytes, int baud) {
    return bytes * charTimeUs(baud);
}

double minimumResponseTimeoutMs(RequestKind kind, const Frame& request, int baud) {
    const double us =
        frameTimeUs(replyLengthFor(kind, request), baud) + kFrameGapCharacters * charTimeUs(baud);
    return std::ceil(us / 1000.0);
}

double quietLineUs(int baud) {
    return kFrameGapCharacters * charTimeUs(baud) + kQuietMarginUs;
}

double roundTripMs(qint64 writeUs, int requestBytes, qint64 lastReplyByteUs, int baud) {
    const double onLineUs = static_cast<double>(writeUs) + frameTimeUs(requestBytes, baud);
    return std::max(0.0, (static_cast<double>(lastReplyByteUs) - onLineUs) / 1000.0);
}

} // namespace core
