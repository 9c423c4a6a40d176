// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "modbus.h"

#include <cstdint>
#include <optional>
#include <QString>

namespace core {

// What the sensor family makes of one of its registers, beside its raw value.
struct FamilyRegister {
    // Lower-case ASCII, fixed whatever the language: the channel's key
    // ("temperature"), "scaling_coefficient", "communication_mode",
    // "upload_interval", "address".
    QString name;
    QString unit;  // empty where the value has none
    QString value; // as the window shows it: "25.3", "1.0000"
};

// The family's meaning of register `address` of this function: the
// registers read (functions 3 and 4) 0..3 are the channels and 4..6 the
// parameters; those written (6 and 16) 0x0A04..0x0A06 the parameters and
// 0x0B00 the address. Nothing for any other register, and for the bits.
std::optional<FamilyRegister> familyRegister(Function f, int address, std::uint16_t raw);

// The parameter (0..2) a register written is, or nothing.
std::optional<int> parameterOfWriteRegister(int address);

} // namespace core
