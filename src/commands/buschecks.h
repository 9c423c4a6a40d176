#pragma once

#include "panel.h"

namespace commands {

class Session;

// A bus field and the message that refuses it.
struct BusCheck {
    Field field;
    const char16_t* message;
};

inline constexpr const char16_t* kStationMessage = u"你输入的设备地址格式有误!";
inline constexpr const char16_t* kFunctionMessage = u"你输入的功能码格式有误!";
inline constexpr const char16_t* kStartMessage = u"你输入的起始地址格式有误!";

// Checks that the device address, the function code and the start address
// each give their request byte (the start address plus startOffset for a
// parameter register); on the first that does not, shows its message
// and returns false. Nothing else changes.
bool checkBusBytes(Session& s, int startOffset = 0);

} // namespace commands
