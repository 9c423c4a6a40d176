// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the cutting of a block heard on the line into uploads and the judgement of each frame:
// the frames put back together are the block, every frame but the last is 11 bytes whose CRC
// holds, the last one starts with no such 11 bytes unless it is all there is left, and each
// frame's fault and reading are what its bytes say. The CRC is checked here by its remainder over
// the whole frame (0 when it holds), not by the checker the decoder uses.
#include "core/frames.h"
#include "core/reply.h"
#include "core/upload.h"

#include <cstdint>
#include <optional>

namespace {

bool crcHolds(QByteArrayView bytes) {
    return bytes.size() >= 3 &&
           core::crc16Modbus(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             static_cast<std::size_t>(bytes.size())) == 0;
}

std::optional<core::UploadFault> expectedFault(QByteArrayView frame) {
    if (frame.size() != core::kUploadLength)
        return core::UploadFault::Length;
    if (!crcHolds(frame))
        return core::UploadFault::Crc;
    const auto byte = [&](int i) { return static_cast<std::uint8_t>(frame[i]); };
    if (byte(1) != 0x03 || byte(2) != 6 || byte(0) < 1 || byte(0) > core::kHighestStation)
        return core::UploadFault::Form;
    return std::nullopt;
}

void checkDecoded(QByteArrayView frame) {
    static const QDateTime at(QDate(2026, 12, 31), QTime(9, 15, 2, 125), Qt::UTC);
    const core::DecodedUpload d = core::decodeUpload(frame, at);
    const core::Reading& r = d.reading;
    if (d.fault != expectedFault(frame) || d.ok() != !d.fault)
        __builtin_trap();
    if (r.time != at || r.address != (frame.isEmpty() ? 0 : static_cast<std::uint8_t>(frame[0])))
        __builtin_trap();
    if (r.verdict != core::Verdict::Ok || r.exceptionCode != 0 || r.rttMs)
        __builtin_trap();
    if (d.fault) {
        // A fault carries the time and the address only.
        if (!r.registers.isEmpty() || core::uploadFaultWord(*d.fault).isEmpty())
            __builtin_trap();
        for (const QString& v : r.values)
            if (!v.isEmpty())
                __builtin_trap();
        return;
    }
    // A good upload: the three registers high byte first from byte 3, the three channels as
    // the value boxes show them (none, and marked, for a channel's error reading), the wind
    // empty.
    if (r.registers.size() != 3)
        __builtin_trap();
    for (int k = 0; k < 3; ++k) {
        const auto high = static_cast<std::uint8_t>(frame[3 + 2 * k]);
        const auto low = static_cast<std::uint8_t>(frame[4 + 2 * k]);
        const auto at = static_cast<std::size_t>(k);
        const bool error = core::isErrorReading(k, r.registers[k]);
        if (r.registers[k] != (high << 8 | low) || r.errorReadings.test(at) != error ||
            r.values[at] != (error ? QString() : core::formatMeasurement(k, r.registers[k])))
            __builtin_trap();
    }
    for (std::size_t k = 3; k < r.values.size(); ++k)
        if (!r.values[k].isEmpty())
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView block(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> frames = core::splitUploads(block);
    if (block.isEmpty() != frames.isEmpty())
        __builtin_trap();
    QByteArray joined;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QByteArray& f = frames[i];
        if (f.isEmpty())
            __builtin_trap();
        if (i + 1 < frames.size()) {
            // Cut off the front: an upload's length with a CRC that holds.
            if (f.size() != core::kUploadLength || !crcHolds(f))
                __builtin_trap();
        } else if (f.size() > core::kUploadLength &&
                   crcHolds(QByteArrayView(f).first(core::kUploadLength))) {
            __builtin_trap(); // the rest started with an upload and was not cut
        }
        joined += f;
        checkDecoded(f);
    }
    if (QByteArrayView(joined) != block)
        __builtin_trap();
    // The block judged whole, as a block of one frame is.
    checkDecoded(block);
    return 0;
}
