// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/settingslocation.h"

#include "serial/outputfile.h"
#include "serial/settingsfile.h"

#include <algorithm>
#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVariantMap>

namespace serial {

namespace {

// Permission bits do not tell the whole story (ACLs on Windows, root on Unix, read-only
// mounts): creating a file is what a save does, so that is what is tried.
bool canCreateFileIn(const QString& dir) {
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

} // namespace

bool isSystemPrefix(const QString& programDir) {
    const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(programDir));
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
    if (!systemPrefix && (settingsFilePresent || programDirWritable))
        return programDir;
    return configDir;
}

QString findSettingsDirectory(const QString& programDir, const QString& configDir) {
    const bool systemPrefix =
        isSystemPrefix(QFileInfo(programDir).canonicalFilePath()) || isSystemPrefix(programDir);
    const bool present = !systemPrefix && QFileInfo::exists(settingsFilePath(programDir));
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

QString preferencesFilePath(const QString& directory) {
    return QDir(directory).filePath(QString::fromLatin1(kPreferencesFileName));
}

std::unique_ptr<QSettings> openPreferences(const QString& directory) {
    return std::make_unique<QSettings>(preferencesFilePath(directory), QSettings::IniFormat);
}

bool savePreferences(const QString& directory, const std::function<void(QSettings&)>& change,
                     QString* error) {
    const QString path = preferencesFilePath(directory);
    OutputFile out(path);
    if (!out.open()) {
        *error = out.errorString();
        return false;
    }
    // QSettings writes the changed copy to a draft of its own; what it wrote
    // is then copied into the output file and read back from there.
    QTemporaryFile draftFile(QFileInfo(path).absolutePath() + QStringLiteral("/.") +
                             QString::fromLatin1(kPreferencesFileName) +
                             QStringLiteral(".draft-XXXXXX"));
    if (!draftFile.open()) {
        *error = draftFile.errorString();
        return false;
    }
    draftFile.close();
    // QSettings gives no reason of its own: a block the disk no longer takes
    // names it, in a temporary file that is thrown away.
    const auto why = [&path](const char* fallback) {
        OutputFile probe(path);
        if (!probe.open() || !probe.write(QByteArray(4096, '\0')) || !probe.finish())
            return probe.errorString();
        return QCoreApplication::translate("serial", fallback);
    };
    QVariantMap expected;
    {
        QSettings draft(draftFile.fileName(), QSettings::IniFormat);
        if (QFileInfo(path).isFile()) {
            const QSettings current(path, QSettings::IniFormat);
            for (const QString& key : current.allKeys())
                draft.setValue(key, current.value(key));
        }
        change(draft);
        draft.sync();
        if (draft.status() != QSettings::NoError) {
            *error = why(QT_TRANSLATE_NOOP("serial", "无法写入设置的草稿"));
            return false;
        }
        for (const QString& key : draft.allKeys())
            expected.insert(key, draft.value(key));
    }
    QFile written(draftFile.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        *error = written.errorString();
        return false;
    }
    const QByteArray bytes = written.readAll();
    if (!out.write(bytes) || !out.finish()) {
        *error = out.errorString();
        return false;
    }
    // QSettings says nothing when the disk took less than it wrote: every key
    // must read back, with its value, from a file of a name no QSettings has
    // cached.
    const QSettings check(out.temporaryPath(), QSettings::IniFormat);
    const QStringList keys = check.allKeys();
    const bool whole = check.status() == QSettings::NoError && keys.size() == expected.size() &&
                       std::all_of(keys.begin(), keys.end(), [&](const QString& key) {
                           const QVariant want = expected.value(key);
                           const QVariant got = check.value(key);
                           return want.metaType() == got.metaType()
                                      ? want == got
                                      : want.toString() == got.toString();
                       });
    if (!whole) {
        *error = why(QT_TRANSLATE_NOOP("serial", "写入的设置读回不完整"));
        return false;
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace serial
