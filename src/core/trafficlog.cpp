// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficlog.h"

#include "reading.h"

#include <QStringList>

namespace core {

namespace {

QString directionField(Direction direction) {
    switch (direction) {
    case Direction::Tx:
        return QStringLiteral("TX");
    case Direction::Rx:
        return QStringLiteral("RX");
    case Direction::None:
        return QStringLiteral("--");
    }
    return {};
}

// A drop reason goes before a verdict, so where both are given only the reason is written. The
// exception code is used only by the verdicts that carry one.
QString verdictField(std::optional<Verdict> verdict, int exceptionCode,
                     std::optional<Dropped> dropped) {
    if (dropped)
        return QStringLiteral("dropped ") + droppedWord(*dropped);
    if (!verdict)
        return QStringLiteral("-");
    if (carriesExceptionCode(*verdict))
        return verdictWord(*verdict) + u' ' + exceptionCodeHex(exceptionCode);
    return verdictWord(*verdict);
}

} // namespace

// Absent values stay as empty fields, so each line keeps its four tabs and a line without a round
// trip ends in one. The bytes 01 0a are written "01 0A", and a round trip of 12.34 ms "12.3".
QString trafficLogLine(const QDateTime& localTime, Direction direction, QByteArrayView bytes,
                       std::optional<Verdict> verdict, int exceptionCode,
                       std::optional<double> rttMs, std::optional<Dropped> dropped) {
    const QStringList fields{
        isoTime(localTime),
        directionField(direction),
        QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper()),
        verdictField(verdict, exceptionCode, dropped),
        rttMs ? QString::number(*rttMs, 'f', 1) : QString(),
    };
    return fields.join(u'\t');
}

} // namespace core
