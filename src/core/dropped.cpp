// SPDX-License-Identifier: GPL-3.0-or-later
#include "dropped.h"

namespace core {

// Gives each drop reason two texts: a fixed English word that bypasses translation, and a Chinese
// source phrase looked up through the caller's function.
QString droppedWord(Dropped d) {
    switch (d) {
    case Dropped::Transaction:
        return QStringLiteral("transaction");
    case Dropped::Protocol:
        return QStringLiteral("protocol");
    case Dropped::Length:
        return QStringLiteral("length");
    case Dropped::Leftover:
        return QStringLiteral("leftover");
    }
    return {};
}

QString droppedText(Dropped d, Translate words) {
    const char* text = "";
    switch (d) {
    case Dropped::Transaction:
        // The macro only marks the phrase for extraction and yields it unchanged; the lookup
        // happens at the return, so both must name the same context.
        text = QT_TRANSLATE_NOOP("core::Dropped", "丢弃：事务号不符");
        break;
    case Dropped::Protocol:
        text = QT_TRANSLATE_NOOP("core::Dropped", "丢弃：协议号不符");
        break;
    case Dropped::Length:
        text = QT_TRANSLATE_NOOP("core::Dropped", "丢弃：长度不符");
        break;
    case Dropped::Leftover:
        text = QT_TRANSLATE_NOOP("core::Dropped", "丢弃：请求前的残留");
        break;
    }
    return words("core::Dropped", text, nullptr, -1);
}

} // namespace core
