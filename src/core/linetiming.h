// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frames.h"
#include "requests.h"

#include <optional>
#include <QtGlobal>

namespace core {

// Bits of one character on the line at 8N1: start bit, 8 data bits, stop bit.
inline constexpr int kBitsPerCharacter = 10;

// Time of one character on the line, in microseconds.
double charTimeUs(int baud);

// The timing of a line: the time of one character in microseconds, or none
// where frames travel in packets (over TCP) and their time on the way is the
// network's. Without it a frame takes no time on the line: the response
// timeout and the round trip count from the write.
using CharacterTime = std::optional<double>;

// How the end of a reply shows: by the line's going quiet after it (RTU bytes
// as they come), or by the transport, which hands over whole frames only
// (MBAP, whose length field marks each end) and so leaves no silence to wait
// for.
enum class ReplyEnd { Silence, Delimited };
CharacterTime characterTimeAt(int baud);

// Time of `bytes` characters sent back to back, in microseconds.
double frameTimeUs(int bytes, int baud);
double frameTimeUs(int bytes, CharacterTime character);

// The shortest response timeout that a whole reply can meet: the device's
// reply on the line plus the 3.5 character times of silence that close it,
// rounded up to whole milliseconds.
double minimumResponseTimeoutMs(RequestKind kind, QByteArrayView request, int baud);
double minimumResponseTimeoutMs(RequestKind kind, QByteArrayView request, CharacterTime character);

// The time one exchange holds the line at the least: the request, the
// device's reply and the 3.5 character times of silence that close it, in
// microseconds (0 without a character time).
double exchangeLineUs(RequestKind kind, QByteArrayView request, CharacterTime character);

// How long the line must stay silent before a master can take it that
// nothing more is on its way: the 3.5 character times that close a frame,
// plus a margin of kQuietMarginUs for the bursts in which a pty or a USB
// adapter hands bytes over. In microseconds.
inline constexpr double kQuietMarginUs = 2000;
double quietLineUs(int baud);

// Round trip in milliseconds, from the request's last byte on the line (the
// write time plus the request's transmission time) to the reply's last byte.
// Times are microseconds on one monotonic clock. Never below 0: a reply cannot
// end before the request has left, so an earlier stamp is the clock's jitter.
double roundTripMs(qint64 writeUs, int requestBytes, qint64 lastReplyByteUs, int baud);
double roundTripMs(qint64 writeUs, int requestBytes, qint64 lastReplyByteUs,
                   CharacterTime character);

} // namespace core
