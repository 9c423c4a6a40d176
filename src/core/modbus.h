// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "verdict.h"

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace core {

// The standard functions of a bus master: reads and writes of any coil or
// register of any station, beside the sensor's own commands.
enum class Function : std::uint8_t {
    ReadCoils = 1,
    ReadDiscreteInputs = 2,
    ReadHoldingRegisters = 3,
    ReadInputRegisters = 4,
    WriteSingleCoil = 5,
    WriteSingleRegister = 6,
    WriteMultipleCoils = 15,
    WriteMultipleRegisters = 16,
};

// The function of a code, when it is one of the eight.
std::optional<Function> functionOf(int code);
// Functions 1 and 2 read bits, 3 and 4 registers.
bool readsBits(Function f);
bool isRead(Function f);

// The most one request may carry: bits read, registers read, coils and
// registers written.
inline constexpr int kMaxReadBits = 2000;
inline constexpr int kMaxReadRegisters = 125;
inline constexpr int kMaxWriteCoils = 1968;
inline constexpr int kMaxWriteRegisters = 123;

// The requests, without their CRC (appendCrc closes them). A read takes 1 to
// kMaxReadBits bits or 1 to kMaxReadRegisters registers; a multiple write 1
// to kMaxWriteCoils coils or kMaxWriteRegisters registers.
QByteArray readRequest(std::uint8_t station, Function f, std::uint16_t start, std::uint16_t count);
QByteArray writeCoilRequest(std::uint8_t station, std::uint16_t address, bool on);
QByteArray writeRegisterRequest(std::uint8_t station, std::uint16_t address, std::uint16_t value);
QByteArray writeCoilsRequest(std::uint8_t station, std::uint16_t start, const QList<bool>& coils);
QByteArray writeRegistersRequest(std::uint8_t station, std::uint16_t start,
                                 const QList<std::uint16_t>& values);

// The length of the standard reply to a request (its bytes, with or without
// the CRC): 2 x count + 5 for a read of registers, bytes of bits + 5 for a
// read of bits, 8 for the writes (the echo of address and value or count).
// 0 for any other function, or a request too short to say.
int replyLengthOf(QByteArrayView request);

// The exception codes a device or a gateway answers with.
enum class ExceptionCode : std::uint8_t {
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
    DeviceFailure = 0x04,
    Acknowledge = 0x05,
    DeviceBusy = 0x06,
    GatewayPathUnavailable = kGatewayPathUnavailable, // 0A, as the verdicts judge it
    GatewayTargetFailed = kGatewayTargetFailed,       // 0B
};

// The exception's name, lower case: "illegal data address"; empty for a code
// of none of them.
QString exceptionName(int code);
// The code with its name: "02 illegal data address", or "2F" alone.
QString exceptionText(int code);

// The bits a read of bits carries, `count` of them (the request's count),
// the first bit the lowest of the first data byte; fewer when the reply holds
// fewer.
QList<bool> bitsOf(QByteArrayView reply, int count);

} // namespace core
