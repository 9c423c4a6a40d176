// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultjson.h"

#include <cmath>
#include <QJsonArray>

namespace commands {

QString verdictWithCode(core::Verdict v, int exceptionCode) {
    if (v == core::Verdict::Exception)
        return core::verdictWord(v) + u' ' + core::exceptionCodeHex(exceptionCode);
    return core::verdictWord(v);
}

QJsonValue roundTripJson(std::optional<double> ms) {
    if (!ms)
        return QJsonValue::Null;
    return std::round(*ms * 10) / 10;
}

QJsonObject readingJson(const core::Reading& r) {
    QJsonArray values, registers;
    for (const QString& v : r.values)
        if (!v.isEmpty())
            values.append(v);
    for (std::uint16_t reg : r.registers)
        registers.append(reg);
    QJsonObject o{{"address", r.address},
                  {"values", values},
                  {"registers", registers},
                  {"rtt_ms", roundTripJson(r.rttMs)},
                  {"verdict", core::verdictWord(r.verdict)}};
    if (r.verdict == core::Verdict::Exception)
        o.insert("exception", core::exceptionCodeHex(r.exceptionCode));
    return o;
}

} // namespace commands
