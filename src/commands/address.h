#pragma once

namespace ui {
class FrmMain;
}

namespace commands {

inline constexpr int kMaxNewAddress = 35;

void changeAddress(ui::FrmMain& w); // "执行"
void queryAddress(ui::FrmMain& w);  // "读地址"

} // namespace commands
