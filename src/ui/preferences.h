// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <QSettings>
#include <QString>

namespace ui {

// The settings file for everything that is not the port and the rate (language, response
// timeout, recording folder, strip state, bus stations, MQTT). It lies beside comm.set, whose
// format never grows, in the settings directory (serial::findSettingsDirectory).
inline constexpr const char* kPreferencesFileName = "sensortool.ini";

QString preferencesFilePath(const QString& directory);
// The preferences file in the given settings directory, in INI format on every system;
// empty preferences when something other than a regular file stands there (a FIFO, a
// folder, a device), so that opening them never blocks.
std::unique_ptr<QSettings> openPreferences(const QString& directory);
// Changes the preferences file whole or not at all. `change` is applied to a
// copy of the present preferences, which QSettings writes to a draft; the
// draft's bytes go into an OutputFile, are synced and read back key by key
// before they replace the file. QSettings alone would rename a file the disk
// took only part of over the good one. On failure the file stays exactly as
// it was and *error holds the reason.
bool savePreferences(const QString& directory, const std::function<void(QSettings&)>& change,
                     QString* error);

} // namespace ui
