#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace ui {

// The three 16 x 16 lamp pictures of the status indicator: a disc 14 pixels
// across with a one-pixel margin, a one-pixel rim, a 2 x 2 highlight whose
// upper left pixel is at column 5, row 5.
enum class Lamp { Green, Yellow, Red };
QImage lampImage(Lamp lamp);

// The window icon at a given size: a lamp on a sensor housing.
QImage iconImage(int width, int height);

// The window icon in its sizes (16, 24, 32 and 48 pixels and 240 x 229),
// drawn whenever a size of it is asked for: no picture of it is kept (the
// largest alone would hold 215 KiB for the life of the program).
QIcon windowIcon();

} // namespace ui
