/*
 * Converts line settings between their "RATE,P,D,S" text and LineSettings; the base class's line
 * rate and character time are worked out from the text that settings() returns.
 */
#include "serialcontrol.h"

#include <algorithm>
#include <QStringList>

namespace serial {

int SerialControl::lineRate() const {
    LineSettings s;
    return parseLineSettings(settings(), &s) ? s.rate : 9600;
}

core::CharacterTime SerialControl::characterTimeUs() const {
    return core::characterTimeAt(lineRate());
}

bool parseLineSettings(const QString& text, LineSettings* out) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    // Filled locally and copied to *out only after every check, so a failed parse leaves the
    // caller's settings untouched.
    LineSettings s;
    s.rate = parts[0].toInt(&ok);
    // toInt would read "+9600" as 9600, so the sign is refused separately.
    if (!ok || parts[0].startsWith(u'+') ||
        std::find(kLineRates.begin(), kLineRates.end(), s.rate) == kLineRates.end())
        return false;
    // Lower case is accepted but stored as upper: "9600,e,8,1" gives 'E'.
    const QString parity = parts[1].toUpper();
    if (parity != u"N" && parity != u"E" && parity != u"O")
        return false;
    s.parity = parity[0].toLatin1();
    s.dataBits = parts[2].toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        return false;
    s.stopBits = parts[3].toInt(&ok);
    if (!ok || (s.stopBits != 1 && s.stopBits != 2))
        return false;
    *out = s;
    return true;
}

QString lineSettingsText(const LineSettings& s) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(s.rate)
        .arg(QChar::fromLatin1(s.parity))
        .arg(s.dataBits)
        .arg(s.stopBits);
}

} // namespace serial
