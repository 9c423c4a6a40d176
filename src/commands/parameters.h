#pragma once

#include <cstdint>
#include <optional>

#include <QStringView>

namespace ui {
class FrmMain;
}

namespace commands {

// Register value written for parameter i from the text of its box: the entry
// in single precision, times 10000 for parameter 0, plus 65536 when negative,
// rounded half to even. Empty when the entry is refused.
std::optional<std::uint16_t> parameterRegisterValue(int index, QStringView text);

void readParameter(ui::FrmMain& w, int index);  // "读出"
void writeParameter(ui::FrmMain& w, int index); // "写入" / "设置"

} // namespace commands
