// SPDX-License-Identifier: GPL-3.0-or-later
#include "registerrows.h"

#include "core/exchange.h"
#include "core/frames.h"

namespace commands {

std::optional<bool> coilState(QStringView text) {
    if (text == u"1" || text == u"on")
        return true;
    if (text == u"0" || text == u"off")
        return false;
    return std::nullopt;
}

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

} // namespace commands
