// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload.h"

#include "exchange.h"
#include "frames.h"

namespace core {

namespace {

constexpr std::uint8_t kReadFunction = 0x03;
constexpr std::uint8_t kUploadDataBytes = 6;

} // namespace

QString uploadFaultWord(UploadFault f) {
    switch (f) {
    case UploadFault::Length:
        return QStringLiteral("length");
    case UploadFault::Crc:
        return QStringLiteral("crc");
    case UploadFault::Form:
        return QStringLiteral("form");
    }
    return {};
}

// The address is taken before any check, so a faulty frame still tells which station it seems to
// come from. The length check has to come first: the later ones index bytes 1 and 2. Registers are
// set only when all checks pass.
DecodedUpload decodeUpload(QByteArrayView frame, const QDateTime& time) {
    DecodedUpload d;
    d.reading.time = time;
    if (!frame.isEmpty())
        d.reading.address = static_cast<std::uint8_t>(frame[0]);
    if (frame.size() != kUploadLength)
        d.fault = UploadFault::Length;
    else if (!crcCloses(frame))
        d.fault = UploadFault::Crc;
    else if (static_cast<std::uint8_t>(frame[1]) != kReadFunction ||
             static_cast<std::uint8_t>(frame[2]) != kUploadDataBytes || d.reading.address < 1 ||
             d.reading.address > kHighestStation)
        d.fault = UploadFault::Form;
    else
        setRegisters(d.reading, registersOf(frame));
    return d;
}

QList<QByteArray> splitUploads(QByteArrayView block) {
    QList<QByteArray> frames;
    // The comparison is strict, so a last piece of exactly 11 bytes is added below, whatever its
    // checksum. Two good uploads and 3 bytes of noise, 25 bytes, give frames of 11, 11 and 3. An
    // empty block gives no frames.
    while (block.size() > kUploadLength && crcCloses(block.first(kUploadLength))) {
        frames << block.first(kUploadLength).toByteArray();
        block = block.sliced(kUploadLength);
    }
    if (!block.isEmpty())
        frames << block.toByteArray();
    return frames;
}

} // namespace core
