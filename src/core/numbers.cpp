#include "numbers.h"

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

    std::string ascii;
    ascii.reserve(static_cast<size_t>(end - begin));
    qsizetype i = begin;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        ascii.push_back(static_cast<char>(text[i++].unicode()));
    int digits = 0;
    bool point = false;
    for (; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(c));
    }
    if (digits == 0)
        return std::nullopt;

    // strtod honours the C locale's decimal point, which is '.' here because
    // the program never calls setlocale for LC_NUMERIC.
    const double value = std::strtod(ascii.c_str(), nullptr);
    if (!std::isfinite(value))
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
