// Fuzzes reply decoding: any block under any reply kind, expected length and
// parameter index. The first 6 bytes choose the state, the rest is the block.
#include "core/reply.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6)
        return 0;
    std::int16_t kind, length, index;
    std::memcpy(&kind, data, 2);
    std::memcpy(&length, data + 2, 2);
    std::memcpy(&index, data + 4, 2);
    const QByteArrayView block(reinterpret_cast<const char*>(data + 6),
                               static_cast<qsizetype>(size - 6));
    const core::ReplyEffects fx =
        core::decodeBlock(block, static_cast<core::ReplyKind>(kind), length, index);
    // A pair is only decoded when both of its bytes arrived.
    int filled = 0;
    for (const auto& v : fx.values)
        filled += v.has_value();
    if (kind == 1 && filled > 0 && block.size() < 5)
        __builtin_trap();
    if (fx.errorReadings > block.size() / 2)
        __builtin_trap();
    return 0;
}
