// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "language.h"

#include <optional>
#include <QString>
#include <QStringList>

namespace ui {

// What the window's command line asks for.
struct StartOptions {
    QString trafficLog;               // --traffic-log FILE: append the traffic log from the start
    std::optional<Language> language; // --lang zh|en: the language of this run
    // --record-pdf JSON PDF: render a commissioning record into a PDF and end, no window
    QString recordJson;
    QString recordPdf;
};

// Parses the window's command line (the program name first). --help and
// --version print their text and end the program, as an unknown option and
// a --lang other than zh or en do with their error.
StartOptions parseStartOptions(const QStringList& arguments);

// --help, --version and --settings-dir print their answer and need no window system: when the
// command line asks for one of them, this answers it under a core application and gives the exit
// status; otherwise nothing (and the window starts).
std::optional<int> answerWithoutWindow(int argc, char** argv, const QString& version);

// Whether the command line asks for --record-pdf, which draws with fonts but shows no window:
// the program then starts on the offscreen platform unless another is named.
bool rendersWithoutWindow(int argc, char** argv);

} // namespace ui
