// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reading.h"

#include <cstdint>
#include <optional>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

namespace core {

// An active upload: ADDR 03 06 R0 R0 R1 R1 R2 R2 CRC, the station's
// illuminance, temperature and humidity registers (no wind), sent on its own
// by a sensor in communication mode 2.
inline constexpr qsizetype kUploadLength = 11;

// Why a frame heard on the line is no active upload.
enum class UploadFault : std::uint8_t {
    Length, // not 11 bytes
    Crc,    // 11 bytes whose checksum is wrong
    Form,   // a good checksum, but not ADDR 03 06 from a station address 1..247
};

inline constexpr int kUploadFaultCount = 3;

// The fault's word on stderr and in the summary: "length", "crc", "form".
QString uploadFaultWord(UploadFault f);

struct DecodedUpload {
    // The reading of a good upload: the station, its three registers and the
    // channels as the value boxes show them (wind empty), verdict ok, no round
    // trip. With a fault only the time and the address (byte 0, if any).
    Reading reading;
    std::optional<UploadFault> fault;

    bool ok() const { return !fault; }
};

// Judges one frame as an upload; the checks run in the order of UploadFault.
DecodedUpload decodeUpload(QByteArrayView frame, const QDateTime& time);

// Cuts a block heard between two silences of the line into frames by length:
// 11 bytes with a good checksum at its start are a frame of their own and the
// rest is cut the same way; a rest that does not start so is one frame to the
// block's end. Two uploads the line delivered without a gap are then two
// frames, an upload with noise behind it an upload and a bad frame.
QList<QByteArray> splitUploads(QByteArrayView block);

} // namespace core
