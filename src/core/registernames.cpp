// SPDX-License-Identifier: GPL-3.0-or-later
#include "registernames.h"

#include "channels.h"
#include "registers.h"
#include "reply.h"

#include <array>

namespace core {

namespace {

// Language-independent name and unit of one parameter; an empty unit means the value has none.
struct ParameterName {
    const char* key;
    QStringView unit;
};

// The position is the parameter index, shared by the read registers, the write registers and
// formatParameter, so the order here must follow the register map.
constexpr std::array<ParameterName, kParameterCount> kParameterNames = {{
    {"scaling_coefficient", u""},
    {"communication_mode", u""},
    {"upload_interval", u"s"},
}};

// The index is not checked here: both callers pass one already known to lie in 0..kParameterCount
// - 1.
FamilyRegister parameterRegister(int index, std::uint16_t raw) {
    const ParameterName& p = kParameterNames[static_cast<std::size_t>(index)];
    return {QString::fromLatin1(p.key), p.unit.toString(), formatParameter(index, raw)};
}

} // namespace

std::optional<int> parameterOfWriteRegister(int address) {
    // The subtraction is done in int, so an address below the block gives a negative index and is
    // refused: 0x0A05 gives 1, 0x0A03 gives -1.
    const int index = address - kFirstParameterWriteRegister;
    if (index < 0 || index >= kParameterCount)
        return std::nullopt;
    return index;
}

std::optional<FamilyRegister> familyRegister(Function f, int address, std::uint16_t raw) {
    switch (f) {
    case Function::ReadHoldingRegisters:
    case Function::ReadInputRegisters: {
        const int channel = address - kFirstMeasurementRegister;
        if (channel >= 0 && channel < kValueBoxes) {
            const Channel& c = kChannels[static_cast<std::size_t>(channel)];
            return FamilyRegister{QString::fromLatin1(c.key), c.unit.toString(),
                                  formatMeasurement(channel, raw)};
        }
        // Address 5 gives index 1, the communication mode.
        const int parameter = address - kFirstParameterRegister;
        if (parameter >= 0 && parameter < kParameterCount)
            return parameterRegister(parameter, raw);
        return std::nullopt;
    }
    case Function::WriteSingleRegister:
    case Function::WriteMultipleRegisters:
        // A written parameter goes through the same helper as one read, so both directions give it
        // the same name, unit and text.
        if (const auto parameter = parameterOfWriteRegister(address))
            return parameterRegister(*parameter, raw);
        if (address == kAddressRegister)
            return FamilyRegister{QStringLiteral("address"), QString(), QString::number(raw)};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace core
