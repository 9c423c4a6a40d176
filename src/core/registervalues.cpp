// SPDX-License-Identifier: GPL-3.0-or-later
#include "registervalues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace core {

namespace {

// Indexed by the enum's numeric value and searched to turn a name back into it, so the entries
// must stay in the declaration order of ValueType.
constexpr std::array<QStringView, 7> kTypeNames = {u"u16", u"s16", u"u32", u"s32",
                                                   u"f32", u"hex", u"bits"};
// Same rule as above, for WordOrder.
constexpr std::array<QStringView, 2> kOrderNames = {u"big", u"little"};

// Registers 0x1234 and 0x5678 give 0x12345678 for Big and 0x56781234 for Little. Widening to 32
// unsigned bits before the shift keeps a set top bit out of signed arithmetic.
std::uint32_t joined(std::uint16_t first, std::uint16_t second, WordOrder o) {
    return o == WordOrder::Big ? (std::uint32_t(first) << 16) | second
                               : (std::uint32_t(second) << 16) | first;
}

// The inverse of joined: splitting and joining with the same order gives the value back.
QList<std::uint16_t> split(std::uint32_t v, WordOrder o) {
    const auto high = static_cast<std::uint16_t>(v >> 16);
    const auto low = static_cast<std::uint16_t>(v & 0xFFFF);
    return o == WordOrder::Big ? QList<std::uint16_t>{high, low} : QList<std::uint16_t>{low, high};
}

QString floatText(float f) {
    if (std::isnan(f))
        return QStringLiteral("nan");
    if (std::isinf(f))
        return f < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char text[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float, so
    // 0.1f is "0.1" and not the longer digits of its double. It writes no terminating zero, hence
    // the explicit length below.
    const auto end = std::to_chars(text, text + sizeof text, f).ptr;
    return QString::fromLatin1(text, end - text);
}

// Handles the one-register types; U16 takes the default. As S16, 0xFFFF reads "-1"; as Bits, 5 is
// padded to "0000000000000101".
QString registerText(std::uint16_t v, ValueType t) {
    switch (t) {
    case ValueType::S16:
        return QString::number(static_cast<std::int16_t>(v));
    case ValueType::Hex:
        return hexWord(v);
    case ValueType::Bits:
        return QString::number(v, 2).rightJustified(16, u'0');
    default:
        return QString::number(v);
    }
}

// Handles the two-register types, with U32 as the default. F32 reinterprets the bit pattern and
// does not convert the number: 0x3FC00000 is "1.5".
QString pairText(std::uint32_t v, ValueType t) {
    switch (t) {
    case ValueType::S32:
        return QString::number(static_cast<std::int32_t>(v));
    case ValueType::F32:
        return floatText(std::bit_cast<float>(v));
    default:
        return QString::number(v);
    }
}

// Parsed in 64 bits, so the callers can compare with the limits of their own type before
// narrowing.
std::optional<std::int64_t> signedWhole(QStringView text) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    // Qt's conversion takes a leading plus and surrounding blanks, so both are refused here.
    if (!ok || text.startsWith(u'+') || text.trimmed() != text)
        return std::nullopt;
    return v;
}

} // namespace

QString hexWord(std::uint16_t v) {
    // The prefix is added after toUpper, which would otherwise turn its x into a capital.
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(4, u'0');
}

QString valueTypeName(ValueType t) {
    return kTypeNames[static_cast<std::size_t>(t)].toString();
}

std::optional<ValueType> valueTypeOf(QStringView name) {
    // The match is exact, including case: "u16" is found, "U16" is not.
    for (std::size_t i = 0; i < kTypeNames.size(); ++i)
        if (name == kTypeNames[i])
            return static_cast<ValueType>(i);
    return std::nullopt;
}

QString wordOrderName(WordOrder o) {
    return kOrderNames[static_cast<std::size_t>(o)].toString();
}

std::optional<WordOrder> wordOrderOf(QStringView name) {
    for (std::size_t i = 0; i < kOrderNames.size(); ++i)
        if (name == kOrderNames[i])
            return static_cast<WordOrder>(i);
    return std::nullopt;
}

int registersPerValue(ValueType t) {
    return t == ValueType::U32 || t == ValueType::S32 || t == ValueType::F32 ? 2 : 1;
}

QList<TypedValue> typedValues(const QList<std::uint16_t>& regs, ValueType t, WordOrder o) {
    QList<TypedValue> values;
    const int step = registersPerValue(t);
    // The condition requires a whole value to remain: five registers read in pairs give values at
    // offsets 0 and 2, and the fifth is left out. The offset counts registers, not values.
    for (qsizetype i = 0; i + step <= regs.size(); i += step) {
        const QString text =
            step == 1 ? registerText(regs[i], t) : pairText(joined(regs[i], regs[i + 1], o), t);
        values.append({static_cast<int>(i), text});
    }
    return values;
}

std::optional<std::uint32_t> wholeOrHex(QStringView text) {
    const bool hex = text.startsWith(u"0x") || text.startsWith(u"0X");
    const QStringView digits = hex ? text.mid(2) : text;
    if (digits.isEmpty())
        return std::nullopt;
    // Checking each character first keeps out signs and blanks, which the conversion below would
    // accept. A bare "0x" has already been refused for having no digits.
    const auto digit = [hex](QChar c) {
        return (c >= u'0' && c <= u'9') ||
               (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    if (!std::all_of(digits.begin(), digits.end(), digit))
        return std::nullopt;
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, hex ? 16 : 10);
    // ok is false for text too large for 64 bits; the comparison catches what fits there but not
    // in 32, such as 4294967296.
    if (!ok || v > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<QList<std::uint16_t>> registersOfValue(QStringView text, ValueType t, WordOrder o) {
    switch (t) {
    case ValueType::U16:
    case ValueType::Hex:
        if (const auto v = wholeOrHex(text); v && *v <= 0xFFFF)
            return QList<std::uint16_t>{static_cast<std::uint16_t>(*v)};
        return std::nullopt;
    case ValueType::S16:
        // The range is checked before the cast, which then yields the two's complement word: -1
        // becomes 0xFFFF.
        if (const auto v = signedWhole(text); v && *v >= -32768 && *v <= 32767)
            return QList<std::uint16_t>{static_cast<std::uint16_t>(*v)};
        return std::nullopt;
    case ValueType::U32:
        if (const auto v = wholeOrHex(text))
            return split(*v, o);
        return std::nullopt;
    case ValueType::S32:
        if (const auto v = signedWhole(text); v && *v >= std::numeric_limits<std::int32_t>::min() &&
                                              *v <= std::numeric_limits<std::int32_t>::max())
            return split(static_cast<std::uint32_t>(static_cast<std::int32_t>(*v)), o);
        return std::nullopt;
    case ValueType::F32: {
        bool ok = false;
        const double d = text.toDouble(&ok);
        // The magnitude is checked while still a double, because converting a value beyond float's
        // range is undefined. Within it, the cast rounds to the nearest float; "1.5" in big order
        // gives 0x3FC0, 0x0000.
        if (!ok || !std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max() ||
            text.trimmed() != text)
            return std::nullopt;
        return split(std::bit_cast<std::uint32_t>(static_cast<float>(d)), o);
    }
    case ValueType::Bits: {
        // All sixteen positions must be given, so "101" is refused. Sixteen binary digits cannot
        // exceed 0xFFFF, so the cast below loses nothing.
        if (text.size() != 16)
            return std::nullopt;
        bool ok = false;
        const uint v = text.toUInt(&ok, 2);
        if (!ok)
            return std::nullopt;
        return QList<std::uint16_t>{static_cast<std::uint16_t>(v)};
    }
    }
    return std::nullopt;
}

} // namespace core
