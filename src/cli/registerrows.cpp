// SPDX-License-Identifier: GPL-3.0-or-later
#include "registerrows.h"

#include "output.h"

#include "core/reading.h"
#include "record/csvwriter.h"

namespace cli {

QByteArray registerCsvHeader() {
    return "time,address,function,register,raw,type,value,name,unit,scaled,verdict\r\n";
}

// The three leading columns are the same for every row of the block, so they are built once. They
// skip csvField(), being an ISO time and two plain numbers.
QByteArray registerCsvRows(const RegisterBlock& b, const QDateTime& time) {
    const QString verdict = verdictNamed(b.judgement);
    const QString head = core::isoTime(time) + u',' + QString::number(b.station) + u',' +
                         QString::number(static_cast<int>(b.function)) + u',';
    QByteArray rows;
    // head ends in a comma, so the register and raw columns stay empty, the type fills the sixth,
    // four more stay empty and the verdict is the eleventh, as in the header.
    if (b.values.isEmpty())
        return (head + QStringLiteral(",,%1,,,,,").arg(core::valueTypeName(b.type)) +
                record::csvField(verdict) + QStringLiteral("\r\n"))
            .toUtf8();
    for (const RegisterValue& v : b.values) {
        QStringList raw;
        for (std::uint16_t w : v.raw)
            raw << QString::number(w);
        QStringList fields{QString::number(v.address), raw.join(u' '), core::valueTypeName(b.type),
                           v.value};
        if (v.family)
            fields << v.family->name << v.family->unit << v.family->value;
        else
            fields << QString() << QString() << QString();
        fields << verdict;
        // Fields are escaped one by one before the join; afterwards a comma inside a value would
        // look like a separator.
        for (QString& f : fields)
            f = record::csvField(f);
        rows += (head + fields.join(u',') + QStringLiteral("\r\n")).toUtf8();
    }
    return rows;
}

} // namespace cli
