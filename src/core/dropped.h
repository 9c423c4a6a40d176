// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "verdict.h"

#include <cstdint>
#include <QString>

namespace core {

// Why bytes that came in never reached an exchange: the line dropped them
// below the engine, and says so to whoever watches the traffic.
enum class Dropped : std::uint8_t {
    Transaction, // an MBAP reply whose transaction id is not the request's (a late reply)
    Protocol,    // an MBAP header whose protocol id is not 0: the stream held was dropped
    Length,      // an MBAP header whose length no frame has: the stream held was dropped
    Leftover,    // bytes the connection still held when the next request went out
};

inline constexpr int kDroppedCount = 4;

// The reason's word in the traffic log: "transaction", "protocol", "length",
// "leftover".
QString droppedWord(Dropped d);

// The traffic monitor's words: "丢弃：事务号不符" and so on; each through
// `words` (context "core::Dropped").
QString droppedText(Dropped d, Translate words = untranslated);

} // namespace core
