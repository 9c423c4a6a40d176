// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>

namespace core {

// Modbus TCP framing (Modbus Messaging on TCP/IP Implementation Guide, 1.0b, 3.1.3): a 7-byte
// MBAP header before the PDU, all fields big-endian:
//   transaction id (2)  protocol id (2, 0 for Modbus)  length (2: unit id + PDU)  unit id (1)
// and no CRC: TCP carries its own checksum. A gateway passes the unit id to the serial bus as
// the station address, so an RTU frame and an MBAP frame carry the same address and PDU:
//   RTU   ADDR | PDU | CRC lo CRC hi
//   MBAP  TID TID 00 00 LEN LEN ADDR | PDU
inline constexpr qsizetype kMbapHeaderSize = 7;
// The longest PDU is 253 bytes (an RTU frame of 256 less address and CRC).
inline constexpr int kMaxPduSize = 253;

struct MbapFrame {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    QByteArray pdu; // function code and data
};

// The MBAP frame of an RTU frame (address, PDU, CRC): nothing when the RTU frame is shorter
// than address, function and CRC, or its PDU is longer than kMaxPduSize. The CRC is dropped
// unchecked: the frames handed here are the tool's own requests.
std::optional<QByteArray> mbapFromRtu(QByteArrayView rtu, std::uint16_t transaction);

// The RTU frame an MBAP frame stands for: unit id as the address, the PDU, and the
// CRC-16/MODBUS over both, low byte first.
QByteArray rtuFromMbap(const MbapFrame& frame);

// Why the front of a receive buffer is not (yet) an MBAP frame.
enum class MbapError {
    Incomplete,  // fewer bytes than the header, or than its length names: wait for more
    BadProtocol, // protocol id not 0: not Modbus, the stream cannot be trusted
    BadLength,   // length below 2 (unit id and function) or above 1 + kMaxPduSize
};

struct MbapTake {
    std::optional<MbapFrame> frame; // with no error
    MbapError error = MbapError::Incomplete;
    qsizetype consumed = 0; // bytes of the buffer the frame took
};

// Reads the frame at the front of buffer, bounded by what arrived: a frame when the header and
// the length it names are there, else the error (consumed 0).
MbapTake takeMbapFrame(QByteArrayView buffer);

} // namespace core
