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

// Where comm.set is read and written. A copy of the program that has comm.set beside it, or
// may write there, keeps it there (a portable copy). Otherwise the program is installed in a
// folder it cannot write, and its settings go to configDir.
QString settingsDirectory(const QString& programDir, bool settingsFilePresent,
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
