// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frames.h"

#include <optional>
#include <QList>
#include <QString>
#include <QStringView>

namespace core {

// Why a list of stations is refused.
enum class StationListFault {
    EmptyItem,  // nothing between two commas, or at either end ("1,,7", "1,", "")
    NotANumber, // an item that is neither N nor A-B in digits ("a", "1-", "-3", "1-2-3", " 1")
    OutOfRange, // a number outside 1..247 ("0", "248")
    Downwards,  // a range whose end lies below its start ("5-1")
    Duplicate,  // a station named twice ("1-5,3"): it would be polled twice a round
};

struct StationListProblem {
    StationListFault fault;
    QString item; // the item refused; with Duplicate and OutOfRange the number itself
};

struct ParsedStations {
    QList<int> stations; // in the order given, ranges ascending; empty with a problem
    std::optional<StationListProblem> problem;
};

// Reads a list of station addresses such as "1,7,12" or "1-5,9": numbers and
// ranges A-B (A not above B) of whole numbers 1..247, separated by commas, in
// any order but each station once.
ParsedStations parseStationList(QStringView text);

} // namespace core
