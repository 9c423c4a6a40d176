// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <QSettings>
#include <QString>

namespace serial {

// The settings file for everything that is not the port and the rate (language, response
// timeout, recording folder, strip state, MQTT). It lies beside comm.set, whose format never
// grows.
inline constexpr const char* kPreferencesFileName = "sensortool.ini";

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
QString preferencesFilePath(const QString& directory);
// The preferences file in the given settings directory, in INI format on every system.
std::unique_ptr<QSettings> openPreferences(const QString& directory);
// Changes the preferences file whole or not at all. `change` is applied to a
// copy of the present preferences, which QSettings writes to a draft; the
// draft's bytes go into an OutputFile, are synced and read back key by key
// before they replace the file. QSettings alone would rename a file the disk
// took only part of over the good one. On failure the file stays exactly as
// it was and *error holds the reason.
bool savePreferences(const QString& directory, const std::function<void(QSettings&)>& change,
                     QString* error);

} // namespace serial
