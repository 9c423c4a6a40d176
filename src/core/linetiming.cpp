// SPDX-License-Identifier: GPL-3.0-or-later
#include "linetiming.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// Modbus RTU closes a frame with at least 3.5 character times of silence.
constexpr double kFrameGapCharacters = 3.5;

} // namespace

// At 9600 baud this is about 1041.7 µs. The baud rate must be above 0.
double charTimeUs(int baud) {
    return kBitsPerCharacter * 1e6 / baud;
}

CharacterTime characterTimeAt(int baud) {
    return charTimeUs(baud);
}

double frameTimeUs(int bytes, int baud) {
    return frameTimeUs(bytes, characterTimeAt(baud));
}

double frameTimeUs(int bytes, CharacterTime character) {
    return bytes * character.value_or(0.0);
}

double minimumResponseTimeoutMs(RequestKind kind, QByteArrayView request, int baud) {
    return minimumResponseTimeoutMs(kind, request, characterTimeAt(baud));
}

// A reply of 11 bytes at 9600 baud takes 14.5 character times with the closing silence, about
// 15104 µs, and so needs 16 ms. Without a character time the result is 0.
double minimumResponseTimeoutMs(RequestKind kind, QByteArrayView request, CharacterTime character) {
    const double us = frameTimeUs(replyLengthFor(kind, request), character) +
                      kFrameGapCharacters * character.value_or(0.0);
    return std::ceil(us / 1000.0);
}

// Unlike the response timeout, this counts the request as well and is not rounded.
double exchangeLineUs(RequestKind kind, QByteArrayView request, CharacterTime character) {
    return frameTimeUs(int(request.size()), character) +
           frameTimeUs(replyLengthFor(kind, request), character) +
           kFrameGapCharacters * character.value_or(0.0);
}

double quietLineUs(int baud) {
    // At 9600 baud the sum is about 5646 µs; at 115200 the silence is only about 304 µs and the
    // margin makes up most of it.
    return kFrameGapCharacters * charTimeUs(baud) + kQuietMarginUs;
}

double roundTripMs(qint64 writeUs, int requestBytes, qint64 lastReplyByteUs, int baud) {
    return roundTripMs(writeUs, requestBytes, lastReplyByteUs, characterTimeAt(baud));
}

double roundTripMs(qint64 writeUs, int requestBytes, qint64 lastReplyByteUs,
                   CharacterTime character) {
    // An 8-byte request written at 0 has left after about 8333 µs at 9600 baud, so a reply ending
    // at 30000 µs gives about 21.7 ms.
    const double onLineUs = static_cast<double>(writeUs) + frameTimeUs(requestBytes, character);
    return std::max(0.0, (static_cast<double>(lastReplyByteUs) - onLineUs) / 1000.0);
}

} // namespace core
