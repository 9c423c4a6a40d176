// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// What the window's command line asks for.
struct StartOptions {
    QString trafficLog; // --traffic-log FILE: append the traffic log from the start
};

// Parses the window's command line (the program name first). --help and
// --version print their text and end the program, as an unknown option does
// with its error.
StartOptions parseStartOptions(const QStringList& arguments);

} // namespace ui
