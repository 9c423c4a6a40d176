// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading.h"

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

void setRegisters(Reading& r, QList<std::uint16_t> registers) {
    r.registers = std::move(registers);
    r.values = {};
    r.errorReadings.reset();
    for (int k = 0; k < kValueBoxes && k < r.registers.size(); ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (isErrorReading(k, r.registers[k]))
            r.errorReadings.set(at);
        else
            r.values[at] = formatMeasurement(k, r.registers[k]);
    }
}

QString isoTime(const QDateTime& t) {
    // Written by hand: Qt's ISO form gives "Z" for a zero offset, and
    // nothing at all for some time specs. The offset is whole minutes, as
    // ISO 8601 has no seconds in it. Every reading is stamped with it, so the
    // fields are filled into a fixed pattern rather than through Qt's format
    // parser (a local time holds its date and time as they read: no zone
    // lookup for them); years outside 0..9999 go the long way.
    const int offset = t.offsetFromUtc();
    const QDate date = t.date();
    const QTime time = t.time();
    if (!date.isValid() || !time.isValid() || date.year() < 0 || date.year() > 9999)
        return formatted(t, offset);
    const int minutes = std::abs(offset) / 60;
    // yyyy-MM-ddTHH:mm:ss.zzz+hh:mm
    char text[] = "0000-00-00T00:00:00.000+00:00";
    const auto put = [&text](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = static_cast<char>('0' + value % 10);
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, time.hour(), 2);
    put(14, time.minute(), 2);
    put(17, time.second(), 2);
    put(20, time.msec(), 3);
    text[23] = offset < 0 ? '-' : '+';
    put(24, minutes / 60, 2);
    put(27, minutes % 60, 2);
    return QString::fromLatin1(text, sizeof text - 1);
}

} // namespace core
