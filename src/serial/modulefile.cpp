// SPDX-License-Identifier: GPL-3.0-or-later
#include "modulefile.h"

#include <QDir>

#ifndef SENSORTOOL_MODULE_FROM_BIN
#error "SENSORTOOL_MODULE_FROM_BIN must name the installed modules' folder"
#endif

namespace serial {

// Looks for a function in a module beside the program first, then in the installed modules'
// folder; the first library that loads and has the function wins.
QStringList modulePaths(const QString& programDir, const QString& fileName) {
    const QDir dir(programDir);
    return {dir.filePath(fileName),
            QDir::cleanPath(dir.filePath(QStringLiteral(SENSORTOOL_MODULE_FROM_BIN)) +
                            QLatin1Char('/') + fileName)};
}

// error must not be null; it is written only when no path works, with one entry for each path
// tried.
QFunctionPointer resolveModule(const QStringList& paths, const char* function, QString* error) {
    QStringList failures;
    for (const QString& path : paths) {
        QLibrary module(path);
        if (!module.load()) {
            failures << module.errorString();
            continue;
        }
        // A QLibrary going out of scope does not unload its module, so the returned pointer stays
        // valid.
        if (const QFunctionPointer found = module.resolve(function))
            return found;
        failures << QStringLiteral("%1 has no function %2")
                        .arg(module.fileName(), QLatin1String(function));
        module.unload();
    }
    *error = paths.isEmpty() ? QStringLiteral("no place to look for the module")
                             : failures.join(QLatin1Char('\n'));
    return nullptr;
}

} // namespace serial
