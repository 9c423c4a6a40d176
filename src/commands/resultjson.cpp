// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultjson.h"

#include "core/readingjson.h"

namespace commands {

QString verdictWithCode(core::Verdict v, int exceptionCode) {
    if (core::carriesExceptionCode(v))
        return core::verdictWord(v) + u' ' + core::exceptionCodeHex(exceptionCode);
    return core::verdictWord(v);
}

QJsonValue roundTripJson(std::optional<double> ms) {
    if (!ms)
        return QJsonValue::Null;
    return core::roundedRoundTrip(*ms);
}

} // namespace commands
