// Fuzzes the number parser of the text fields and the conversions built on
// it: every text that passes the check converts, and the conversions agree
// with the parsed value.
#include "commands/parameters.h"
#include "core/numbers.h"

#include <cmath>
#include <cstdint>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto n = core::parseNumber(text);
    const auto integer = core::integerPartByte(text);
    const auto straight = core::straightByte(text);
    if (!n && (integer || straight))
        __builtin_trap();
    if (n) {
        if (!std::isfinite(*n))
            __builtin_trap();
        const double floored = std::floor(*n);
        if (integer.has_value() != (floored >= 0 && floored <= 255))
            __builtin_trap();
        if (integer && *integer != floored)
            __builtin_trap();
        const double rounded = core::roundHalfEven(*n);
        if (std::fabs(rounded - *n) > 0.5)
            __builtin_trap();
    }
    for (int i = 0; i < 3; ++i) {
        const auto v = commands::parameterRegisterValue(i, text);
        if (v && !n)
            __builtin_trap();
    }
    return 0;
}
