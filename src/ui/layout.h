// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QHash>
#include <QString>
#include <span>

class QComboBox;
class QWidget;

namespace ui::layout {

// The main window's fixed area as data: every control's kind, place and
// size, its text and its face, in the order the controls are made (a later
// control lies over an earlier one of the same parent). The window builds its
// controls from it, and so does bench/fair_window, the same controls with no
// logic behind them.

// Places and sizes are in twips, 15 to a pixel at 96 dots per inch.
constexpr int px(int twips) {
    return twips / 15;
}
// The fixed area, the strip below it not included.
constexpr int kWidthTwips = 12510;
constexpr int kHeightTwips = 9795;

enum class Kind {
    Frame,    // QGroupBox with its caption
    Panel,    // QFrame
    Label,    // QLabel
    RedLabel, // QLabel in red
    TextBox,  // QLineEdit holding its text
    Button,   // QPushButton, never the default button
    List,     // editable QComboBox; its entries are those `items` names
    GreenLamp,
    YellowLamp,
    RedLamp, // QLabel with the lamp's picture, scaled to its box
    Line,    // a one-pixel black line from (left, top) to (width, height)
    Dump,    // QPlainTextEdit with its vertical scroll bar always shown
};

enum class Face { Window, Unit, Value, BigButton };

enum Flag : unsigned {
    Centred = 1,     // text centred in its box
    Disabled = 2,    // a button greyed out
    WordWrap = 4,    // a label broken into lines
    Translucent = 8, // a label painted over its parent's background
    Boxed = 16,      // a panel with a plain one-pixel frame, filled with the window colour
    Hidden = 32,     // a panel hidden until told to show
};

// Where a list's entries come from: core's port count and rate table.
enum class ListItems { None, Ports, Rates };

struct Control {
    Kind kind;
    const char* name;
    const char* parent; // the name of a frame or panel; nullptr: the window
    // Translated in the window's context ("ui::FrmMain"); a text that is not
    // in the translation comes out as it is.
    const char* text;
    int left, top, width, height;
    Face face = Face::Window;
    unsigned flags = 0;
    ListItems items = ListItems::None; // a list's entries
};

std::span<const Control> controls();

// The window's title, colours and font, its size with `belowHeight` pixels
// more under the fixed area.
void prepareWindow(QWidget* window, int belowHeight);

// Makes every control on `window` with Qt's plain widgets, `makeList` giving
// the lists (the window's own list class). Returns them by name.
QHash<QString, QWidget*> build(QWidget* window,
                               const std::function<QComboBox*(QWidget* parent)>& makeList);

} // namespace ui::layout
