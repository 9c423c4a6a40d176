/*
 * Puts the CRC of a frame's leading bytes into the tool state; a negative j covers no bytes.
 */
#include "toolstate.h"

#include <algorithm>

namespace core {

void ToolState::Crc16(const Frame& cmdstring, int j) {
    const int last = std::clamp(j, -1, static_cast<int>(cmdstring.size()) - 1);
    const std::uint16_t crc = crc16Modbus(cmdstring.data(), static_cast<std::size_t>(last + 1));
    HiByte = crc & 0xFF;
    LoByte = static_cast<std::uint8_t>(crc >> 8);
}

} // namespace core
