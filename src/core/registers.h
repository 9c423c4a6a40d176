// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace core {

// The sensor's register map as the device has it. These are facts of the
// device, not of the tool: how many value boxes the window shows does not
// move any of them.

// Function 3 (or 4) reads the measurements as one block from register 0, a
// register per channel in the order of kChannels.
inline constexpr int kFirstMeasurementRegister = 0;

// The parameters are read one register each with the measurement's function,
// counted from the start address: the scaling coefficient (times 10000) at 4,
// the communication mode (1 query, 2 upload and query) at 5, the active
// upload's interval in seconds at 6.
inline constexpr int kScalingRegister = 4;
inline constexpr int kModeRegister = 5;
inline constexpr int kIntervalRegister = 6;
inline constexpr int kFirstParameterRegister = kScalingRegister;
inline constexpr int kParameterCount = 3;
static_assert(kModeRegister == kFirstParameterRegister + 1 &&
                  kIntervalRegister == kFirstParameterRegister + 2,
              "parameter i is read at the first parameter register plus i");

// Function 6 writes parameter i at 0x0A04 + i: the scaling coefficient at
// 0x0A04, the mode at 0x0A05, the interval at 0x0A06.
inline constexpr std::uint16_t kScalingWriteRegister = 0x0A04;
inline constexpr std::uint16_t kModeWriteRegister = 0x0A05;
inline constexpr std::uint16_t kIntervalWriteRegister = 0x0A06;
inline constexpr std::uint16_t kFirstParameterWriteRegister = kScalingWriteRegister;
static_assert(kModeWriteRegister == kFirstParameterWriteRegister + 1 &&
                  kIntervalWriteRegister == kFirstParameterWriteRegister + 2,
              "parameter i is written at the first parameter write register plus i");

// Function 6 at 0x0B00 with 1..35 moves the sensor to that address.
inline constexpr std::uint16_t kAddressRegister = 0x0B00;

} // namespace core
