// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the decoding of a register command's reply: the bits of a read of
// bits, the registers of a read of registers, and those read as every type in
// both word orders. Byte 0 is the count asked for, the rest the reply; under
// ASan the reply lies in a buffer of exactly its size.
#include "core/exchange.h"
#include "core/modbus.h"
#include "core/registervalues.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int count = data[0];
    const std::vector<char> arrived(data + 1, data + size);
    const QByteArrayView reply(arrived.data(), static_cast<qsizetype>(arrived.size()));

    const QList<bool> bits = core::bitsOf(reply, count);
    if (bits.size() > count || bits.size() > 8 * std::max<qsizetype>(0, reply.size() - 5))
        __builtin_trap();
    const QList<std::uint16_t> regs = core::registersOf(reply);
    if (2 * regs.size() > std::max<qsizetype>(0, reply.size() - 5))
        __builtin_trap();
    for (int t = 0; t <= static_cast<int>(core::ValueType::Bits); ++t)
        for (const auto order : {core::WordOrder::Big, core::WordOrder::Little}) {
            const auto type = static_cast<core::ValueType>(t);
            const auto values = core::typedValues(regs, type, order);
            if (values.size() != regs.size() / core::registersPerValue(type))
                __builtin_trap();
            // Every value of a 16-bit type written back gives its register.
            for (const core::TypedValue& v : values)
                if (core::registersPerValue(type) == 1 && type != core::ValueType::Hex &&
                    core::registersOfValue(v.text, type, order) != QList{regs[v.offset]})
                    __builtin_trap();
        }
    return 0;
}
