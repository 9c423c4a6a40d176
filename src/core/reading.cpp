// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace core {

namespace {

QString formatted(const QDateTime& t, int offset) {
    const int minutes = std::abs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString isoTime(const QDateTime& t) {
    // Written by hand: Qt's ISO form gives "Z" for a zero offset, and
    // nothing at all for some time specs. The offset is whole minutes, as
    // ISO 8601 has no seconds in it. Every reading is stamped with it, so the
    // fields come from the instant and its offset in one go rather than from
    // Qt's format parser; years outside 0..9999 go the long way.
    const int offset = t.offsetFromUtc();
    if (!t.isValid())
        return formatted(t, offset);
    using namespace std::chrono;
    const sys_time<milliseconds> local{milliseconds{t.toMSecsSinceEpoch() + offset * 1000LL}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const int year = static_cast<int>(date.year());
    if (year < 0 || year > 9999)
        return formatted(t, offset);
    const auto ms = static_cast<int>((local - day).count());
    const int minutes = std::abs(offset) / 60;
    char text[40];
    const int n =
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d", year,
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000,
                      offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return QString::fromLatin1(text, n);
}

} // namespace core
