// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLibrary>
#include <QStringList>

namespace serial {

// Where the program looks for one of its modules (fileName, "sensortool-tcp.so"):
// beside the program, then in the package's private folder reached from the
// program's folder, so that a relocated installation finds it too.
QStringList modulePaths(const QString& programDir, const QString& fileName);

// The function named function of the first of paths that loads and has it;
// nothing, with error saying why each path failed, otherwise. The library
// stays loaded: what it made lives on.
QFunctionPointer resolveModule(const QStringList& paths, const char* function, QString* error);

} // namespace serial
