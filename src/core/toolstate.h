#pragma once

#include "frames.h"
#include "requests.h"

#include <cstdint>
#include <QString>

namespace core {

// The variables of the main window, in the order the window declares them.
// Every handler reads and writes them directly.
struct ToolState {
    std::int16_t CommNum = 0;  // port number N of COMN
    std::int16_t CommRate = 0; // baud rate
    // Checksum byte sent first (byte 6): the low-order CRC byte, despite the name.
    int HiByte = 0;
    // Checksum byte sent second (byte 7): the high-order CRC byte.
    std::uint8_t LoByte = 0;
    bool PortReady = false;                          // polling may send
    QString CmdText;                                 // request echo of the request built last
    core::ReplyKind RecKind = core::ReplyKind::None; // how the next received block is decoded
    std::int16_t RecLength = 0;                      // expected reply length in bytes
    std::int32_t RecCount = 0;                       // receive events plus error readings
    std::int16_t ParamIndex = 0;                     // parameter whose read was requested last

    // Sets HiByte and LoByte to the CRC-16/MODBUS of cmdstring[0..j]; changes
    // nothing else. j is clamped to the frame.
    void Crc16(const Frame& cmdstring, int j);
};

} // namespace core
