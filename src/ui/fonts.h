#pragma once

#include <QFont>

namespace ui {

// Fonts of the window. Each named face comes with a list of stand-ins for
// systems that lack it; the CJK faces come from the packages scripts/setup
// installs, so Chinese captions always show.
QFont defaultFont();   // the window's default, showing Simplified Chinese
QFont bigButtonFont(); // "宋体" 14.25 pt bold
QFont valueFont();     // "宋体" 36 pt
QFont unitFont();      // "Perpetua Titling MT" 18 pt light

} // namespace ui
