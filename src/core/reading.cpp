// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading.h"

#include <QTimeZone>

namespace core {

QString isoTime(const QDateTime& t) {
    // An offset-from-UTC time writes its offset even when it is zero; a
    // local time alone would write none.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace core
