#pragma once

namespace commands {

class Session;

inline constexpr int kDefaultRate = 9600;
inline constexpr int kStartupThreshold = 11;
// Entries of the port list compared at start-up; past the 16th they read as
// empty text and match nothing.
inline constexpr int kPortEntriesTried = 25;

void startUp(Session& s);      // Load of the main window
void switchPort(Session& s);   // selection of an entry of Combo1
void saveSettings(Session& s); // "保存设置"
void OpenOnComm(Session& s);

} // namespace commands
