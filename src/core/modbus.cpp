// SPDX-License-Identifier: GPL-3.0-or-later
#include "modbus.h"

#include "frames.h"

namespace core {

namespace {

// Address, function, byte count and CRC around the data of a read reply.
constexpr int kCountedOverhead = 5;
// The echo of a write: address, function, address or start, value or
// count, CRC.
constexpr int kEchoLength = 8;

void appendWord(QByteArray& bytes, std::uint16_t word) {
    bytes += static_cast<char>(word >> 8);
    bytes += static_cast<char>(word & 0xFF);
}

// The four bytes that every request here begins with. The station goes in as given, with no range
// check.
QByteArray header(std::uint8_t station, Function f, std::uint16_t address) {
    QByteArray bytes;
    bytes += static_cast<char>(station);
    bytes += static_cast<char>(f);
    appendWord(bytes, address);
    return bytes;
}

} // namespace

// The cast is made only for listed codes, so a Function obtained here is always one of the
// enumerators.
std::optional<Function> functionOf(int code) {
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 15:
    case 16:
        return static_cast<Function>(code);
    default:
        return std::nullopt;
    }
}

bool readsBits(Function f) {
    return f == Function::ReadCoils || f == Function::ReadDiscreteInputs;
}

bool isRead(Function f) {
    // Relies on the enumerators' values: the reads are 1 to 4 and every write is 5 or above.
    return static_cast<int>(f) <= 4;
}

// The count is sent as given; keeping it within the limits for the function is up to the caller.
QByteArray readRequest(std::uint8_t station, Function f, std::uint16_t start, std::uint16_t count) {
    QByteArray bytes = header(station, f, start);
    appendWord(bytes, count);
    return bytes;
}

QByteArray writeCoilRequest(std::uint8_t station, std::uint16_t address, bool on) {
    QByteArray bytes = header(station, Function::WriteSingleCoil, address);
    // The protocol knows just these two values for a single coil, so on is not sent as 1.
    appendWord(bytes, on ? 0xFF00 : 0x0000);
    return bytes;
}

QByteArray writeRegisterRequest(std::uint8_t station, std::uint16_t address, std::uint16_t value) {
    QByteArray bytes = header(station, Function::WriteSingleRegister, address);
    appendWord(bytes, value);
    return bytes;
}

QByteArray writeCoilsRequest(std::uint8_t station, std::uint16_t start, const QList<bool>& coils) {
    QByteArray bytes = header(station, Function::WriteMultipleCoils, start);
    appendWord(bytes, static_cast<std::uint16_t>(coils.size()));
    // Rounded up to whole bytes: 10 coils take 2. The byte count has one byte in the request,
    // which kMaxWriteCoils respects with 246.
    const qsizetype dataBytes = (coils.size() + 7) / 8;
    bytes += static_cast<char>(dataBytes);
    QByteArray data(dataBytes, '\0');
    // Coil i is bit i % 8 of byte i / 8, lowest bit first, so coil 9 is bit 1 of the second byte.
    // Unused high bits stay 0.
    for (qsizetype i = 0; i < coils.size(); ++i)
        if (coils[i])
            data[i / 8] = static_cast<char>(byteAt(data, i / 8) | (1 << (i % 8)));
    return bytes + data;
}

QByteArray writeRegistersRequest(std::uint8_t station, std::uint16_t start,
                                 const QList<std::uint16_t>& values) {
    QByteArray bytes = header(station, Function::WriteMultipleRegisters, start);
    appendWord(bytes, static_cast<std::uint16_t>(values.size()));
    // The byte count must fit one byte; kMaxWriteRegisters gives 246.
    bytes += static_cast<char>(values.size() * 2);
    for (std::uint16_t v : values)
        appendWord(bytes, v);
    return bytes;
}

// Works from the request alone, so a receiver can know how many bytes to expect before any arrive.
// An exception reply is shorter and is not covered by this length.
int replyLengthOf(QByteArrayView request) {
    if (request.size() < 6)
        return 0;
    const auto f = functionOf(byteAt(request, 1));
    if (!f)
        return 0;
    // For the reads this is the count. For a single write the same two bytes hold the value, which
    // the echo length does not depend on.
    const int count = registerAt(request, 4);
    switch (*f) {
    case Function::ReadCoils:
    case Function::ReadDiscreteInputs:
        // Ten bits need 2 data bytes and give 7; ten registers, in the case below, give 25.
        return (count + 7) / 8 + kCountedOverhead;
    case Function::ReadHoldingRegisters:
    case Function::ReadInputRegisters:
        return 2 * count + kCountedOverhead;
    case Function::WriteSingleCoil:
    case Function::WriteSingleRegister:
    case Function::WriteMultipleCoils:
    case Function::WriteMultipleRegisters:
        return kEchoLength;
    }
    return 0;
}

QString exceptionName(int code) {
    switch (static_cast<ExceptionCode>(code)) {
    case ExceptionCode::IllegalFunction:
        return QStringLiteral("illegal function");
    case ExceptionCode::IllegalDataAddress:
        return QStringLiteral("illegal data address");
    case ExceptionCode::IllegalDataValue:
        return QStringLiteral("illegal data value");
    case ExceptionCode::DeviceFailure:
        return QStringLiteral("device failure");
    case ExceptionCode::Acknowledge:
        return QStringLiteral("acknowledge");
    case ExceptionCode::DeviceBusy:
        return QStringLiteral("device busy");
    case ExceptionCode::GatewayPathUnavailable:
        return QStringLiteral("gateway path unavailable");
    case ExceptionCode::GatewayTargetFailed:
        return QStringLiteral("gateway target device failed to respond");
    }
    return {};
}

// The number is kept in front even when the name is known, and a code without a name still yields
// text.
QString exceptionText(int code) {
    const QString name = exceptionName(code);
    return name.isEmpty() ? exceptionCodeHex(code) : exceptionCodeHex(code) + u' ' + name;
}

QList<bool> bitsOf(QByteArrayView reply, int count) {
    QList<bool> bits;
    // A shorter reply has no room for data, and the subtraction below would go negative. The reply
    // is expected with its CRC still on.
    if (reply.size() < kCountedOverhead)
        return bits;
    // The data bytes the reply says it has, and that lie before its CRC.
    const qsizetype dataBytes = std::min<qsizetype>(byteAt(reply, 2), reply.size() - 5);
    // The count stops the loop before the padding bits of the last byte: with a count of 10 and 2
    // data bytes, only bits 0 and 1 of the second are taken. A reply with 1 data byte yields 8
    // bits.
    for (int i = 0; i < count && i / 8 < dataBytes; ++i)
        bits << ((byteAt(reply, 3 + i / 8) >> (i % 8)) & 1);
    return bits;
}

} // namespace core
