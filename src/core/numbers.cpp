#include "numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace core {

namespace {
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
} // namespace

std::optional<double> parseNumber(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;

    // The digits, the point and a minus sign go to std::from_chars, which
    // never consults the locale: the program runs under the environment's
    // locale (QCoreApplication calls setlocale), and strtod would then expect
    // that locale's decimal separator, a comma for de_DE.
    std::string ascii;
    ascii.reserve(static_cast<size_t>(end - begin));
    qsizetype i = begin;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (negative)
        ascii.push_back('-'); // from_chars takes no '+'
    int digits = 0;
    bool point = false;
    bool wholePartNonZero = false;
    for (; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (!point && c != u'0')
                wholePartNonZero = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(c));
    }
    if (digits == 0)
        return std::nullopt;

    double value = 0;
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double is no number; a fraction too small for one
        // (no non-zero digit before the point) is zero.
        if (wholePartNonZero)
            return std::nullopt;
        return negative ? -0.0 : 0.0;
    }
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double roundHalfEven(double x) {
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff > 0.5)
        return lower + 1;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1;
}

std::optional<std::uint8_t> byteOf(double wholeNumber) {
    if (wholeNumber < 0 || wholeNumber > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(wholeNumber);
}

std::optional<std::uint8_t> integerPartByte(QStringView text) {
    const auto n = parseNumber(text);
    if (!n)
        return std::nullopt;
    return byteOf(std::floor(*n));
}

std::optional<std::uint8_t> straightByte(QStringView text) {
    const auto n = parseNumber(text);
    if (!n)
        return std::nullopt;
    return byteOf(roundHalfEven(*n));
}

} // namespace core
