#include "reply.h"

#include "frames.h"

#include <charconv>

namespace core {

namespace {

// "[-]WHOLE.PART" with PART zero-padded to digits (at most 4), put together in
// one go: every reading formats three channels this way.
QString fraction(unsigned whole, unsigned part, int digits, bool negative = false) {
    char text[24];
    char* out = text;
    if (negative)
        *out++ = '-';
    out = std::to_chars(out, text + 12, whole).ptr;
    *out++ = '.';
    char* const partStart = out;
    for (int i = digits - 1; i >= 0; --i, part /= 10)
        partStart[i] = static_cast<char>('0' + part % 10);
    out += digits;
    return QString::fromLatin1(text, out - text);
}

// The device answers an address change with NEW 06 01 NEW CRC and an address
// query with FA 25 01 ADDR CRC: function byte 06 or 25, the address in byte 3
// ahead of the checksum, and a CRC-16/MODBUS (low byte first) that closes the
// block. Anything else, such as an upload frame that arrives while an address
// command waits, is no address reply.
bool isAddressReply(QByteArrayView block) {
    constexpr qsizetype kShortest = 6;
    if (block.size() < kShortest)
        return false;
    const auto function = static_cast<std::uint8_t>(block[1]);
    if (function != 0x06 && function != 0x25)
        return false;
    return crcCloses(block);
}

} // namespace

QString formatMeasurement(int channel, std::uint16_t v) {
    if (isErrorReading(channel, v))
        return QStringLiteral("0");
    switch (kChannels[static_cast<std::size_t>(channel)].scaling) {
    case Scaling::Whole:
        return QString::number(v);
    case Scaling::Hundredths:
        break;
    }
    if (v > 20000) {
        const unsigned magnitude = 65536u - v; // 2..45535 hundredths below zero
        return fraction(magnitude / 100, magnitude % 100, 2, true);
    }
    const unsigned whole = v / 100;
    const unsigned hundredths = v % 100;
    if (hundredths == 0)
        return QString::number(whole);
    if (hundredths % 10 == 0)
        return fraction(whole, hundredths / 10, 1);
    return fraction(whole, hundredths, 2);
}

QString formatParameter(int index, std::uint16_t v) {
    if (index == 0)
        return fraction(v / 10000u, v % 10000u, 4);
    return QString::number(v);
}

ReplyEffects decodeBlock(QByteArrayView block, ReplyKind recKind, int recLength, int paramIndex) {
    ReplyEffects fx;
    switch (recKind) {
    case ReplyKind::Measurement: {
        const int bound = recLength - 3;
        int channel = 0;
        // Only pairs that lie wholly inside the block are read.
        for (qsizetype p = 3; p <= bound && p + 1 < block.size(); p += 2, ++channel) {
            const std::uint16_t v = registerAt(block, p);
            if (isErrorReading(channel, v))
                ++fx.errorReadings;
            if (channel < kValueBoxes)
                fx.values[static_cast<size_t>(channel)] = formatMeasurement(channel, v);
        }
        fx.resetReceive = true;
        break;
    }
    case ReplyKind::Parameter:
        if (block.size() >= 5 && paramIndex >= 0 && paramIndex <= 2)
            fx.parameter = formatParameter(paramIndex, registerAt(block, 3));
        break;
    case ReplyKind::Address:
        if (isAddressReply(block))
            fx.address = QString::number(static_cast<std::uint8_t>(block[3]));
        break;
    default:
        break;
    }
    return fx;
}

} // namespace core
