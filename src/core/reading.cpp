// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading.h"

#include <chrono>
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
    // yyyy-MM-ddTHH:mm:ss.zzz+hh:mm
    char text[] = "0000-00-00T00:00:00.000+00:00";
    const auto put = [&text](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = static_cast<char>('0' + value % 10);
    };
    put(0, year, 4);
    put(5, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    put(8, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    put(11, ms / 3'600'000, 2);
    put(14, ms / 60'000 % 60, 2);
    put(17, ms / 1000 % 60, 2);
    put(20, ms % 1000, 3);
    text[23] = offset < 0 ? '-' : '+';
    put(24, minutes / 60, 2);
    put(27, minutes % 60, 2);
    return QString::fromLatin1(text, sizeof text - 1);
}

} // namespace core
