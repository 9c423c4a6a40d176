// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading.h"

#include <cstdlib>

namespace core {

QString isoTime(const QDateTime& t) {
    // Written by hand: Qt's ISO form gives "Z" for a zero offset, and
    // nothing at all for some time specs. The offset is whole minutes, as
    // ISO 8601 has no seconds in it.
    const int offset = t.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace core
