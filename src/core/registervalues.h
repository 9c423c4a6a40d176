// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <QList>
#include <QString>
#include <QStringView>

namespace core {

// How register words are read as values.
enum class ValueType : std::uint8_t {
    U16,  // one register, 0..65535
    S16,  // one register, two's complement
    U32,  // two registers
    S32,  // two registers, two's complement
    F32,  // two registers, IEEE 754 single precision
    Hex,  // one register as 0x0000..0xFFFF
    Bits, // one register as 16 binary digits, bit 15 first
};

// Which register of a 32-bit value comes first: the high word (big, as the
// bytes within each register) or the low word (little).
enum class WordOrder : std::uint8_t { Big, Little };

// The names the command line and its output use: "u16", "s16", "u32", "s32",
// "f32", "hex", "bits"; "big", "little".
QString valueTypeName(ValueType t);
std::optional<ValueType> valueTypeOf(QStringView name);
QString wordOrderName(WordOrder o);
std::optional<WordOrder> wordOrderOf(QStringView name);

// Registers one value takes: 2 for the 32-bit types, else 1.
int registersPerValue(ValueType t);

// One value of a block of registers.
struct TypedValue {
    int offset = 0; // its first register, counted from the block's first
    QString text;
};

// The values of the registers in the type: one per register, or one per
// pair for the 32-bit types (a register left over at the end is no value).
// f32 as its shortest exact decimal ("1.5", "-0.1", "inf", "nan").
QList<TypedValue> typedValues(const QList<std::uint16_t>& regs, ValueType t, WordOrder o);

// A register as 0x and four upper-case hexadecimal digits: "0x0A04".
QString hexWord(std::uint16_t v);

// A whole number in decimal, or in hexadecimal after 0x: "40961", "0xA001".
// No sign, no blanks.
std::optional<std::uint32_t> wholeOrHex(QStringView text);

// The registers a value's text writes in the type: u16 and hex take 0..65535
// (decimal or 0x), s16 -32768..32767, u32 0..4294967295 (or 0x), s32 its
// range, f32 a decimal number (finite, within single precision), bits 16
// binary digits. Nothing for a text the type does not take.
std::optional<QList<std::uint16_t>> registersOfValue(QStringView text, ValueType t, WordOrder o);

} // namespace core
