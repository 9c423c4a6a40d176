/*
 * Turns bytes into hexadecimal text through one digit table. Both line formats call FormatHex for
 * each byte and differ in the side on which they put the blank.
 */
#include "hextext.h"

namespace core {

namespace {
constexpr char16_t kDigits[] = u"0123456789ABCDEF";
}

QString FormatHex(std::uint8_t bb) {
    // For 0x3F the indexes are 3 and 15, which gives "3F".
    const QChar text[2] = {QChar(kDigits[bb >> 4]), QChar(kDigits[bb & 0x0F])};
    return QString(text, 2);
}

QString requestEcho(const Frame& frame) {
    QString echo;
    echo.reserve(24);
    for (std::uint8_t b : frame) {
        echo += FormatHex(b);
        echo += u' ';
    }
    return echo;
}

QString receiveDump(QByteArrayView block) {
    QString dump;
    dump.reserve(block.size() * 3);
    for (char c : block) {
        dump += u' ';
        dump += FormatHex(static_cast<std::uint8_t>(c));
    }
    return dump;
}

} // namespace core
