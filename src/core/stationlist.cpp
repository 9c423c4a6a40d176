// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationlist.h"

#include <algorithm>

namespace core {

namespace {

// Only ASCII 0 to 9 pass, not the other digits Unicode knows. An empty view fails, which is how
// "1-" and "-3" end as NotANumber.
bool allDigits(QStringView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The value of a run of digits, held at kHighestStation + 1 so that a
// number of any length stays out of range without wrapping.
int stationNumber(QStringView digits) {
    int n = 0;
    for (QChar c : digits)
        n = std::min(n * 10 + (c.unicode() - u'0'), kHighestStation + 1);
    return n;
}

} // namespace

ParsedStations parseStationList(QStringView text) {
    ParsedStations result;
    // Drops the stations gathered so far, so a problem never comes with half a list. The item is
    // copied because the view may point into a temporary string, as with Duplicate.
    const auto refuse = [&result](StationListFault fault, QStringView item) {
        result.stations.clear();
        result.problem = StationListProblem{fault, item.toString()};
        return result;
    };
    for (QStringView item : text.split(u',')) {
        if (item.isEmpty())
            return refuse(StationListFault::EmptyItem, item);
        // Only the first dash splits: "1-2-3" leaves "2-3" as the end, which fails the digit test.
        // A lone number serves as both ends, a range of one.
        const qsizetype dash = item.indexOf(u'-');
        const QStringView first = dash < 0 ? item : item.first(dash);
        const QStringView last = dash < 0 ? item : item.sliced(dash + 1);
        if (!allDigits(first) || !allDigits(last))
            return refuse(StationListFault::NotANumber, item);
        const int from = stationNumber(first);
        const int to = stationNumber(last);
        // Both ends are checked before the range is expanded, so the loop below adds at most 247
        // stations.
        if (from < kLowestStation || from > kHighestStation)
            return refuse(StationListFault::OutOfRange, first);
        if (to < kLowestStation || to > kHighestStation)
            return refuse(StationListFault::OutOfRange, last);
        if (to < from)
            return refuse(StationListFault::Downwards, item);
        for (int station = from; station <= to; ++station) {
            if (result.stations.contains(station))
                return refuse(StationListFault::Duplicate, QString::number(station));
            result.stations << station;
        }
    }
    return result;
}

} // namespace core
