// SPDX-License-Identifier: GPL-3.0-or-later
#include "scancsv.h"

#include "commands/resultjson.h"
#include "record/csvwriter.h"

#include <QStringList>

namespace ui {

namespace {

QString flag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// With no responders the result is the header row alone.
QByteArray scanCsv(const QList<commands::Responder>& responders) {
    QStringList header{QStringLiteral("address"), QStringLiteral("baud"),
                       QStringLiteral("verdict")};
    for (const core::Channel& c : core::kChannels)
        header << QString::fromLatin1(c.key);
    header << QStringLiteral("rtt_ms") << QStringLiteral("warning")
           << QStringLiteral("via_address_query") << QStringLiteral("late");
    QByteArray csv = header.join(u',').toUtf8() + "\r\n";
    for (const commands::Responder& r : responders) {
        QStringList fields{QString::number(r.address), QString::number(r.baud),
                           commands::verdictWithCode(r.reading.verdict, r.reading.exceptionCode)};
        // A failed reading still writes one empty field per value. Dropping them would shift
        // rtt_ms and the columns after it to the left. The values must therefore match
        // core::kChannels in number and order.
        for (const QString& value : r.reading.values)
            fields << (r.reading.ok() ? value : QString());
        fields << (r.rttMs ? QString::number(*r.rttMs, 'f', 1) : QString()) << r.warning
               << flag(r.viaAddressQuery) << flag(r.late);
        // Fields are escaped one by one before the join, as afterwards a comma inside the warning
        // would look like a separator.
        for (QString& f : fields)
            f = record::csvField(f);
        csv += fields.join(u',').toUtf8() + "\r\n";
    }
    return csv;
}

} // namespace ui
