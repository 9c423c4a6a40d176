// SPDX-License-Identifier: GPL-3.0-or-later
#include "mbap.h"

#include "frames.h"

namespace core {

namespace {

std::uint16_t bigEndian(QByteArrayView b, qsizetype at) {
    // The casts come before the shift because char may be signed, and a byte from 0x80 up would
    // spread its sign bit over the high half.
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(b[at]) << 8) |
                                      static_cast<std::uint8_t>(b[at + 1]));
}

void appendBigEndian(QByteArray& out, std::uint16_t v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}

} // namespace

std::optional<QByteArray> mbapFromRtu(QByteArrayView rtu, std::uint16_t transaction) {
    // address + function + CRC at least
    if (rtu.size() < 4)
        return std::nullopt;
    // An 8-byte read request holds a PDU of 5 bytes; its length field becomes 6 and the whole MBAP
    // frame 12 bytes.
    const qsizetype pdu = rtu.size() - 3;
    if (pdu > kMaxPduSize)
        return std::nullopt;
    QByteArray out;
    out.reserve(kMbapHeaderSize - 1 + 1 + pdu);
    appendBigEndian(out, transaction);
    appendBigEndian(out, 0);
    appendBigEndian(out, static_cast<std::uint16_t>(1 + pdu));
    out += rtu.first(1 + pdu); // unit id = the station address, then the PDU
    return out;
}

QByteArray rtuFromMbap(const MbapFrame& frame) {
    QByteArray out;
    out.reserve(1 + frame.pdu.size() + 2);
    out += static_cast<char>(frame.unit);
    out += frame.pdu;
    appendCrc(out);
    return out;
}

MbapTake takeMbapFrame(QByteArrayView buffer) {
    MbapTake take;
    // The error is still Incomplete here, and it stays so on success too, so a caller must test
    // frame before it looks at error.
    if (buffer.size() < kMbapHeaderSize)
        return take;
    if (bigEndian(buffer, 2) != 0) {
        take.error = MbapError::BadProtocol;
        return take;
    }
    const std::uint16_t length = bigEndian(buffer, 4);
    if (length < 2 || length > 1 + kMaxPduSize) {
        take.error = MbapError::BadLength;
        return take;
    }
    // The length field counts the unit id, which is already the header's last byte, hence the - 1:
    // length 6 makes 12 bytes in all.
    const qsizetype whole = kMbapHeaderSize - 1 + length;
    if (buffer.size() < whole)
        return take;
    MbapFrame f;
    f.transaction = bigEndian(buffer, 0);
    f.unit = static_cast<std::uint8_t>(buffer[6]);
    // A copy, so the frame stays valid when the caller drops the consumed bytes from its buffer.
    f.pdu = buffer.sliced(kMbapHeaderSize, whole - kMbapHeaderSize).toByteArray();
    take.frame = std::move(f);
    take.consumed = whole;
    return take;
}

} // namespace core
