#pragma once

#include <cstdint>
#include <optional>
#include <QStringView>

namespace core {

// The one number syntax of the tool's text fields: optional blanks (spaces or
// tabs), an optional sign, decimal digits with at most one decimal point and
// at least one digit, optional blanks. No exponent, no thousands separator, no
// hexadecimal. Every check ("is this a number?") and every conversion uses this
// parser, so a text that passes a check always converts.
std::optional<double> parseNumber(QStringView text);

// Rounds to the nearest whole number, a half going to the even neighbour.
double roundHalfEven(double x);

// A number as a request byte: empty when it lies outside 0..255.
std::optional<std::uint8_t> byteOf(double wholeNumber);

// Integer part of a field (rounded toward minus infinity), as a byte.
std::optional<std::uint8_t> integerPartByte(QStringView text);

// Straight conversion of a field (rounded half to even), as a byte.
std::optional<std::uint8_t> straightByte(QStringView text);

} // namespace core
