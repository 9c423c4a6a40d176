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
    // QTemporaryFile puts a unique name in place of the X's and deletes the file when probe goes
    // out of scope, so the test overwrites nothing and leaves nothing behind.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

} // namespace

bool isSystemPrefix(const QString& programDir) {
    const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(programDir));
    // Matches the prefix itself or a path below it. The added slash keeps /optical from passing as
    // /opt, and an empty prefix, which an unset environment variable gives, has to match nothing.
    const auto below = [&dir](const QString& prefix) {
        return !prefix.isEmpty() &&
               (dir.compare(prefix, Qt::CaseInsensitive) == 0 ||
                dir.startsWith(prefix + QLatin1Char('/'), Qt::CaseInsensitive));
    };
#ifdef Q_OS_WIN
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"})
        if (below(QDir::cleanPath(QDir::fromNativeSeparators(qEnvironmentVariable(variable)))))
            return true;
    return false;
#else
    for (const char* prefix : {"/usr", "/opt"})
        if (below(QLatin1String(prefix)))
            return true;
    // A package unpacked into a folder of its own keeps its layout.
    return dir.endsWith(QLatin1String("/usr/bin")) || dir.endsWith(QLatin1String("/usr/local/bin"));
#endif
}

QString settingsDirectory(const QString& programDir, bool systemPrefix, bool settingsFilePresent,
                          bool programDirWritable, const QString& configDir) {
    // The system prefix outranks the other two inputs: even with comm.set present and the folder
    // writable, such a program gets configDir.
    if (!systemPrefix && (settingsFilePresent || programDirWritable))
        return programDir;
    return configDir;
}

QString findSettingsDirectory(const QString& programDir, const QString& configDir) {
    // canonicalFilePath() resolves links, so a link in a home folder that leads into /opt counts
    // as installed. It is empty for a path that does not exist, and the path as given is tested
    // too.
    const bool systemPrefix =
        isSystemPrefix(QFileInfo(programDir).canonicalFilePath()) || isSystemPrefix(programDir);
    const bool present = !systemPrefix && QFileInfo::exists(settingsFilePath(programDir));
    // The probe runs only when its answer matters: not under a system prefix, and not when
    // comm.set already settles the choice.
    const bool writable = !systemPrefix && !present && canCreateFileIn(programDir);
    const QString dir = settingsDirectory(programDir, systemPrefix, present, writable, configDir);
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

} // namespace serial
