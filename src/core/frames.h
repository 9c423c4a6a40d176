#pragma once

#include "channels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace core {

// A station's address on the bus: 1 to 247 (0 is the broadcast, 248 to 255
// are reserved).
inline constexpr int kLowestStation = 1;
inline constexpr int kHighestStation = 247;
// The longest RTU frame: the address, the longest PDU (253 bytes), the CRC.
// No device sends more in one frame.
inline constexpr qsizetype kLongestRtuFrame = 256;

// A request frame: bytes 0..5 the request, bytes 6 and 7 the CRC-16/MODBUS of
// bytes 0..5 with the low-order CRC byte first.
using Frame = std::array<std::uint8_t, 8>;

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR. Check value for "123456789" is 0x4B37.
std::uint16_t crc16Modbus(const std::uint8_t* data, std::size_t length);
// The frame's eight bytes as they go on the line.
inline QByteArray bytesOf(const Frame& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
}

std::uint16_t crc16Modbus(QByteArrayView bytes);

// The one way a frame is closed and checked: its last two bytes are the
// CRC-16/MODBUS of the bytes before them, low-order byte first.
// crcCloses is false for fewer than 3 bytes.
bool crcCloses(QByteArrayView bytes);
void appendCrc(QByteArray& bytes);
// Byte i of a frame as a number; i lies within bytes.
inline std::uint8_t byteAt(QByteArrayView bytes, qsizetype i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// The register whose high byte is bytes[p] (registers travel high byte
// first); p + 1 lies within bytes.
inline std::uint16_t registerAt(QByteArrayView bytes, qsizetype p) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[p]) * 256 +
                                      static_cast<std::uint8_t>(bytes[p + 1]));
}

// `frame` with bytes 6 and 7 set to the CRC of bytes 0..5.
Frame checksummed(Frame frame);

// A measurement read as it goes on the line: station, function code, first
// register and register count, one request byte each. The defaults are the
// window's default fields: every channel from register 0.
struct MeasurementRead {
    std::uint8_t station = 1;
    std::uint8_t function = 3;
    std::uint8_t start = 0;
    std::uint8_t count = kValueBoxes;
};

// The read the fields' texts give, as the window builds its request: a field
// that gives no byte gives 0.
MeasurementRead measurementReadOf(QStringView station, QStringView function, QStringView start,
                                  QStringView count);

// Bytes 0..5 of each request; the checksum bytes stay 0. A field that gives
// no byte leaves its byte at 0.
Frame measurementReadBytes(const MeasurementRead& read);
Frame measurementReadBytes(QStringView station, QStringView function, QStringView start,
                           QStringView count);
Frame parameterReadBytes(QStringView station, QStringView function, QStringView start, int index);
// The read of parameter `index` (0..2) at the default function and start.
Frame parameterReadBytes(std::uint8_t station, int index);
Frame parameterWriteBytes(std::uint8_t station, int index, std::uint16_t value);
Frame addressChangeBytes(std::uint8_t present, std::uint8_t next);
Frame addressQueryBytes();

} // namespace core
