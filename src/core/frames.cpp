/*
 * Builds the eight-byte request frames and computes and checks the CRC that closes a frame. The
 * builders fill bytes 0..5 and leave bytes 6 and 7 at 0, so a request is complete only once
 * checksummed has run on it. Text fields are parsed into a MeasurementRead before they become
 * bytes, while the typed overloads skip the parsing. Byte arrays of other lengths are closed by
 * appendCrc and tested by crcCloses, and all of these share one CRC loop.
 */
#include "frames.h"

#include "numbers.h"
#include "registers.h"

#include <cmath>

namespace core {

std::uint16_t crc16Modbus(const std::uint8_t* data, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // The low bit leaves first, which is why the polynomial is the reflected one and is
        // applied only when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint16_t crc16Modbus(QByteArrayView bytes) {
    return crc16Modbus(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                       static_cast<std::size_t>(bytes.size()));
}

bool crcCloses(QByteArrayView bytes) {
    // With fewer bytes there is nothing before the CRC to check, and size() - 2 could go negative.
    if (bytes.size() < 3)
        return false;
    const std::uint16_t crc = crc16Modbus(bytes.first(bytes.size() - 2));
    return static_cast<std::uint8_t>(bytes[bytes.size() - 2]) == (crc & 0xFF) &&
           static_cast<std::uint8_t>(bytes[bytes.size() - 1]) == (crc >> 8);
}

void appendCrc(QByteArray& bytes) {
    // Taken before the first append: computed later, the CRC would cover its own low byte.
    const std::uint16_t crc = crc16Modbus(bytes);
    bytes += static_cast<char>(crc & 0xFF);
    bytes += static_cast<char>(crc >> 8);
}

Frame checksummed(Frame frame) {
    const std::uint16_t crc = crc16Modbus(frame.data(), 6);
    frame[6] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[7] = static_cast<std::uint8_t>(crc >> 8);
    return frame;
}

MeasurementRead measurementReadOf(QStringView station, QStringView function, QStringView start,
                                  QStringView count) {
    return {integerPartByte(station).value_or(0), straightByte(function).value_or(0),
            integerPartByte(start).value_or(0), integerPartByte(count).value_or(0)};
}

Frame measurementReadBytes(const MeasurementRead& read) {
    return {read.station, read.function, 0, read.start, 0, read.count, 0, 0};
}

Frame measurementReadBytes(QStringView station, QStringView function, QStringView start,
                           QStringView count) {
    return measurementReadBytes(measurementReadOf(station, function, start, count));
}

Frame parameterReadBytes(QStringView station, QStringView function, QStringView start, int index) {
    Frame f{};
    f[0] = integerPartByte(station).value_or(0);
    f[1] = straightByte(function).value_or(0);
    f[2] = 0;
    // The register is kFirstParameterRegister + index above the start
    // address; the sum is formed before its integer part is taken.
    if (const auto s = parseNumber(start))
        f[3] = byteOf(std::floor(*s + index + kFirstParameterRegister)).value_or(0);
    f[4] = 0;
    f[5] = 1;
    return f;
}

Frame parameterReadBytes(std::uint8_t station, int index) {
    // Function and start come from the defaults of MeasurementRead, so changing them there changes
    // this read too. The register sum is narrowed to one byte, so it has to stay within 255.
    const MeasurementRead defaults;
    return {station, defaults.function,
            0,       static_cast<std::uint8_t>(defaults.start + kFirstParameterRegister + index),
            0,       1,
            0,       0};
}

Frame parameterWriteBytes(std::uint8_t station, int index, std::uint16_t value) {
    Frame f{};
    f[0] = station;
    f[1] = 6;
    // Both bytes of the register are sent here, unlike in the parameter reads, where the high byte
    // is fixed at 0. The value is split the same way: 300 goes out as 1, 44.
    const int reg = kFirstParameterWriteRegister + index;
    f[2] = static_cast<std::uint8_t>(reg >> 8);
    f[3] = static_cast<std::uint8_t>(reg & 0xFF);
    f[4] = static_cast<std::uint8_t>(value / 256);
    f[5] = static_cast<std::uint8_t>(value % 256);
    return f;
}

Frame addressChangeBytes(std::uint8_t present, std::uint8_t next) {
    Frame f{};
    f[0] = present;
    f[1] = 6;
    f[2] = static_cast<std::uint8_t>(kAddressRegister >> 8);
    f[3] = static_cast<std::uint8_t>(kAddressRegister & 0xFF);
    f[4] = 0;
    f[5] = next;
    return f;
}

Frame addressQueryBytes() {
    return Frame{0xFA, 0x25, 0x02, 0x00, 0x00, 0x01, 0, 0};
}

} // namespace core
