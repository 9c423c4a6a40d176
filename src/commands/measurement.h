#pragma once

namespace ui {
class FrmMain;
}

namespace commands {

inline constexpr int kMaxRegisterCount = 24;
inline constexpr int kMinPollInterval = 50;
inline constexpr int kMaxPollInterval = 60000;
inline constexpr int kPollCountWrap = 65535;
inline constexpr int kUploadThreshold = 11;

void singleQuery(ui::FrmMain& w);      // "单次", and every poll
void pollTick(ui::FrmMain& w);         // tick of Timer2
void startPolling(ui::FrmMain& w);     // "循环"
void stopPolling(ui::FrmMain& w);      // "停止"
void listenForUploads(ui::FrmMain& w); // "主动上传模式"

} // namespace commands
