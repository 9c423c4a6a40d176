// SPDX-License-Identifier: GPL-3.0-or-later
#include "channeltext.h"

#include "core/verdict.h"

#include <QCoreApplication>
#include <QStringList>

namespace ui {

// Turns channels, readings and round trips into display text. readingText builds on the three
// helpers above it and falls back to the verdict's words when no channel adds a part.
QString channelLabel(const core::Channel& channel) {
    return QCoreApplication::translate("ui::ChannelText", channel.label);
}

QString valueText(const core::Channel& channel, const QString& value) {
    return value + u' ' + channel.unit.toString();
}

QString errorReadingText() {
    return QCoreApplication::translate("ui::ChannelText", "错误读数");
}

QString readingText(const core::Reading& reading) {
    QStringList parts;
    // The index k pairs a value with its entry in kChannels. An error reading wins over a value
    // held at the same index, and an empty value adds nothing.
    for (std::size_t k = 0; k < reading.values.size(); ++k)
        if (reading.errorReadings.test(k))
            parts << channelLabel(core::kChannels[k]) + u' ' + errorReadingText();
        else if (!reading.values[k].isEmpty())
            parts << valueText(core::kChannels[k], reading.values[k]);
    if (parts.isEmpty())
        return core::verdictText(reading.verdict, reading.exceptionCode,
                                 &QCoreApplication::translate);
    return parts.join(QStringLiteral("  "));
}

// Rounds to one decimal: 12.34 gives "12.3 ms".
QString roundTripText(const std::optional<double>& ms) {
    return ms ? QStringLiteral("%1 ms").arg(*ms, 0, 'f', 1) : QStringLiteral("—");
}

} // namespace ui
