// Fuzzes the reading of MBAP frames out of a receive buffer: whatever a gateway sends, a frame
// never reaches past what arrived, and the RTU frame made of it closes with a CRC that holds.
#include "core/frames.h"
#include "core/mbap.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArrayView rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    while (!rest.isEmpty()) {
        const core::MbapTake take = core::takeMbapFrame(rest);
        if (!take.frame)
            break;
        if (take.consumed <= 0 || take.consumed > rest.size() ||
            take.frame->pdu.size() != take.consumed - core::kMbapHeaderSize ||
            take.frame->pdu.size() > core::kMaxPduSize)
            __builtin_trap();
        const QByteArray rtu = core::rtuFromMbap(*take.frame);
        if (core::crc16Modbus(reinterpret_cast<const std::uint8_t*>(rtu.constData()),
                              static_cast<std::size_t>(rtu.size())) != 0)
            __builtin_trap(); // a CRC appended low byte first leaves a remainder of 0
        const auto back = core::mbapFromRtu(rtu, take.frame->transaction);
        if (!back || QByteArrayView(*back) != rest.first(take.consumed))
            __builtin_trap();
        rest = rest.sliced(take.consumed);
    }
    return 0;
}
