// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineframing.h"

#include "serial/serialcontrol.h"

#include <QSettings>

namespace commands {

QString LineFraming::settingsAt(int rate) const {
    // The enum's values are the letters themselves, so Even at 9600 with one stop bit passes 9600,
    // E, 8 and 1.
    return serial::lineSettingsText({rate, static_cast<char>(parity), 8, stopBits});
}

LineFraming LineFraming::read(const QSettings& settings) {
    LineFraming f;
    // Upper-cased first, so a lower-case e or o counts too.
    const QString parity = settings.value(kParityKey).toString().toUpper();
    if (parity == u"E")
        f.parity = Parity::Even;
    else if (parity == u"O")
        f.parity = Parity::Odd;
    // Compared as text, so a stored number 2 matches as well.
    if (settings.value(kStopBitsKey).toString() == u"2")
        f.stopBits = 2;
    return f;
}

void LineFraming::write(QSettings& settings) const {
    settings.setValue(kParityKey, QString(QChar::fromLatin1(static_cast<char>(parity))));
    settings.setValue(kStopBitsKey, stopBits);
}

} // namespace commands
