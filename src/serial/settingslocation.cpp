// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/settingslocation.h"

#include "serial/settingsfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace serial {

namespace {

// Permission bits do not tell the whole story (ACLs on Windows, root on Unix, read-only
// mounts): creating a file is what a save does, so that is what is tried.
bool canCreateFileIn(const QString& dir) {
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString settingsDirectory(const QString& programDir, bool settingsFilePresent,
                          bool programDirWritable, const QString& configDir) {
    if (settingsFilePresent || programDirWritable)
        return programDir;
    return configDir;
}

QString findSettingsDirectory(const QString& programDir, const QString& configDir) {
    const bool present = QFileInfo::exists(settingsFilePath(programDir));
    const bool writable = !present && canCreateFileIn(programDir);
    const QString dir = settingsDirectory(programDir, present, writable, configDir);
    if (dir == configDir)
        QDir().mkpath(configDir);
    return dir;
}

QString userConfigDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QString::fromLatin1(kConfigFolderName));
}

QString settingsFilePath(const QString& directory) {
    return QDir(directory).filePath(QString::fromLatin1(kSettingsFileName));
}

QString preferencesFilePath(const QString& directory) {
    return QDir(directory).filePath(QString::fromLatin1(kPreferencesFileName));
}

std::unique_ptr<QSettings> openPreferences(const QString& directory) {
    return std::make_unique<QSettings>(preferencesFilePath(directory), QSettings::IniFormat);
}

} // namespace serial
