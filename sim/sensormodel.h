#pragma once

#include "core/channels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <QByteArray>
#include <QByteArrayView>
#include <random>

namespace sim {

// One sensor of the family as the tool sees it on the bus.
//
// Holding registers (function 3; function 4 reads the same map):
//   0 illuminance in lux (whole number, times the scaling coefficient)
//   1 temperature x 100, 16-bit two's complement
//   2 relative humidity x 100
//   3 wind speed x 100 (m/s)
//   ... one register a channel, in the order of the tool's channel table
//   4 scaling coefficient x 10000      (written at 0x0A04)
//   5 communication mode, 1 or 2       (written at 0x0A05)
//   6 active-upload interval, seconds  (written at 0x0A06)
// The parameters keep registers 4..6 whatever the channels: a channel from
// the fifth on has no register of its own there and reads as the parameter.
// Function 6 at 0x0B00 with 1..35 moves the sensor to that address.
// FA 25 02 00 00 01 99 FE asks any sensor for its address.
// Any other function gets the exception 01 (illegal function).
class SensorModel {
public:
    // A measurement per channel of the tool's channel table.
    static constexpr std::size_t kChannels = core::kChannels.size();
    // The physical value of each channel, in the table's order: lux, °C,
    // %RH, m/s.
    using Physical = std::array<double, kChannels>;
    // A pinned value that the sensor sends as FFFF, its error reading (no
    // measurement).
    static constexpr double kErrorReading = std::numeric_limits<double>::quiet_NaN();

    explicit SensorModel(std::uint32_t seed = 1);

    std::uint8_t address = 1;
    std::uint16_t coefficient = 10000;
    std::uint16_t mode = 1;
    std::uint16_t interval = 1;

    // Fixes the measurements instead of letting them drift.
    void pin(const Physical& values);
    // Advances the drifting measurements to time t (seconds since start).
    void advance(double t);
    std::array<std::uint16_t, kChannels> measurementRegisters() const;

    // The reply to one complete request frame (CRC already checked by the
    // caller); empty when the sensor stays silent.
    QByteArray handle(QByteArrayView request);
    // The 11-byte active upload: address, 03, 06, registers 0..2, CRC.
    QByteArray upload() const;

    // The sensor computes its CRC on its own rather than with the tool's
    // code, so that the end-to-end tests check the tool against a peer.
    static std::uint16_t crc(QByteArrayView bytes);
    static QByteArray withCrc(QByteArray bytes);
    static bool crcOk(QByteArrayView frame);

private:
    std::uint16_t registerAt(int r) const;
    QByteArray exception(std::uint8_t function, std::uint8_t code) const;

    Physical m_now{};
    bool m_pinned = false;
    std::mt19937 m_rng;
};

} // namespace sim
