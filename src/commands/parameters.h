#pragma once

#include <cstdint>
#include <optional>

#include <QStringView>

namespace commands {

class Session;

// Register value written for parameter i from the text of its box: the entry
// in single precision, times 10000 for parameter 0, plus 65536 when negative,
// rounded half to even. Empty when the entry is refused.
std::optional<std::uint16_t> parameterRegisterValue(int index, QStringView text);

// The register of parameter i lies 4 + i above the start address.
inline constexpr int kParameterRegisterOffset = 4;

void readParameter(Session& s, int index);  // "读出"
void writeParameter(Session& s, int index); // "写入" / "设置"

} // namespace commands
