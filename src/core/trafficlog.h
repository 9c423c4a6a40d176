// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dropped.h"
#include "verdict.h"

#include <optional>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace core {

// Which way a frame went: written to the line, received, or nothing at all
// (a timeout).
enum class Direction { Tx, Rx, None };

// One line of the traffic log, without its line end. Five fields separated by
// tabs:
//   time     ISO 8601 local time with milliseconds and UTC offset
//            (2026-12-31T09:15:02.125+08:00)
//   dir      TX, RX, or -- for a timeout
//   bytes    upper-case hex pairs separated by blanks; empty for a timeout
//   verdict  the verdict word; "-" where there is none (a TX line); an
//            exception reply is "exception" and its code as two hex digits,
//            "exception 02", so the word is always the field's first word;
//            bytes the line dropped before any exchange saw them (an RX
//            line) are "dropped" and the reason's word, "dropped leftover"
//   rtt      round trip in milliseconds with one decimal; empty where none
QString trafficLogLine(const QDateTime& localTime, Direction direction, QByteArrayView bytes,
                       std::optional<Verdict> verdict, int exceptionCode,
                       std::optional<double> rttMs, std::optional<Dropped> dropped = std::nullopt);

} // namespace core
