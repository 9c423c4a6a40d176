// SPDX-License-Identifier: GPL-3.0-or-later
#include "registerrows.h"

#include "output.h"

#include "core/exchange.h"
#include "core/frames.h"
#include "core/reading.h"
#include "record/csvwriter.h"

namespace cli {

QList<RegisterValue> registerValues(core::Function f, int start, const QList<std::uint16_t>& words,
                                    core::ValueType t, core::WordOrder o) {
    QList<RegisterValue> values;
    const int step = core::registersPerValue(t);
    for (const core::TypedValue& v : core::typedValues(words, t, o)) {
        RegisterValue r;
        r.address = start + v.offset;
        r.raw = words.mid(v.offset, step);
        r.value = v.text;
        // The family's registers are 16 bits each: a 32-bit value is none of them.
        if (step == 1)
            r.family = core::familyRegister(f, r.address, words[v.offset]);
        values << r;
    }
    return values;
}

QList<RegisterValue> bitValues(int start, const QList<bool>& bits) {
    QList<RegisterValue> values;
    for (qsizetype i = 0; i < bits.size(); ++i)
        values << RegisterValue{start + static_cast<int>(i),
                                {static_cast<std::uint16_t>(bits[i])},
                                bits[i] ? QStringLiteral("1") : QStringLiteral("0"),
                                std::nullopt};
    return values;
}

QList<RegisterValue> readValues(QByteArrayView request, QByteArrayView reply, core::ValueType t,
                                core::WordOrder o) {
    if (request.size() < 6)
        return {};
    const auto f = core::functionOf(core::byteAt(request, 1));
    if (!f || !core::isRead(*f))
        return {};
    const int start = core::registerAt(request, 2);
    if (core::readsBits(*f))
        return bitValues(start, core::bitsOf(reply, core::registerAt(request, 4)));
    return registerValues(*f, start, core::registersOf(reply), t, o);
}

QByteArray registerCsvHeader() {
    return "time,address,function,register,raw,type,value,name,unit,scaled,verdict\r\n";
}

QByteArray registerCsvRows(const RegisterBlock& b, const QDateTime& time) {
    const QString verdict = verdictNamed(b.judgement);
    const QString head = core::isoTime(time) + u',' + QString::number(b.station) + u',' +
                         QString::number(static_cast<int>(b.function)) + u',';
    QByteArray rows;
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
        for (QString& f : fields)
            f = record::csvField(f);
        rows += (head + fields.join(u',') + QStringLiteral("\r\n")).toUtf8();
    }
    return rows;
}

} // namespace cli
