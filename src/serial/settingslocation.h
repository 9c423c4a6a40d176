// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace serial {

// The folder under the user's configuration directory that an installed program keeps its
// settings in.
inline constexpr const char* kConfigFolderName = "sensortool";

// Whether programDir is where a package installs programs: below /usr, /usr/local or /opt
// (%ProgramFiles% on Windows), or a usr/bin or usr/local/bin folder of a package unpacked
// elsewhere. A program there never writes beside itself, whoever runs it (root may write
// /usr/bin, and what it left there would outlive the package).
bool isSystemPrefix(const QString& programDir);

// Where comm.set, sensortool.ini and ports/ live. An installed program (under a system prefix)
// keeps them in configDir. Any other copy of the program that has comm.set beside it, or may
// write there, keeps them there (a portable copy); otherwise they go to configDir too.
QString settingsDirectory(const QString& programDir, bool systemPrefix, bool settingsFilePresent,
                          bool programDirWritable, const QString& configDir);

// The same decision on the file system: looks for comm.set in programDir and tries to create a
// file there. When it picks configDir it creates that folder, so a save can write there.
QString findSettingsDirectory(const QString& programDir, const QString& configDir);

// The user's configuration folder for this program: $XDG_CONFIG_HOME/sensortool on Linux,
// %LOCALAPPDATA%/sensortool on Windows.
QString userConfigDirectory();

QString settingsFilePath(const QString& directory);

} // namespace serial
