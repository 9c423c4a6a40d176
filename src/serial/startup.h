#pragma once

namespace ui {
class FrmMain;
}

namespace serial {

class PortMap;

inline constexpr int kDefaultRate = 9600;
inline constexpr int kStartupThreshold = 11;
// Entries of the port list compared at start-up; past the 16th they read as
// empty text and match nothing.
inline constexpr int kPortEntriesTried = 25;

void startUp(ui::FrmMain& w);      // Load of the main window
void switchPort(ui::FrmMain& w);   // selection of an entry of Combo1
void saveSettings(ui::FrmMain& w); // "保存设置"
void OpenOnComm(ui::FrmMain& w);

// Shows, as the tooltip of each entry of the port list, the device it stands for.
void describePorts(ui::FrmMain& w, const PortMap& ports);

} // namespace serial
