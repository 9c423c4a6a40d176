// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict.h"

namespace core {

QString verdictWord(Verdict v) {
    switch (v) {
    case Verdict::Ok:
        return QStringLiteral("ok");
    case Verdict::Timeout:
        return QStringLiteral("timeout");
    case Verdict::Short:
        return QStringLiteral("short");
    case Verdict::Crc:
        return QStringLiteral("crc");
    case Verdict::Address:
        return QStringLiteral("address");
    case Verdict::Function:
        return QStringLiteral("function");
    case Verdict::Exception:
        return QStringLiteral("exception");
    case Verdict::Long:
        return QStringLiteral("long");
    case Verdict::Unsolicited:
        return QStringLiteral("unsolicited");
    }
    return {};
}

} // namespace core
