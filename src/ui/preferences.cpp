// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/preferences.h"

#include "serial/outputfile.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QVariantMap>

namespace ui {

QString preferencesFilePath(const QString& directory) {
    return QDir(directory).filePath(QString::fromLatin1(kPreferencesFileName));
}

std::unique_ptr<QSettings> openPreferences(const QString& directory) {
    const QString path = preferencesFilePath(directory);
    // QSettings opens whatever stands at the path, and a FIFO there would
    // hold the start until a writer came: anything but a regular file (or
    // nothing yet) reads as no preferences, and savePreferences() refuses it.
    if (serial::notARegularFile(path))
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

bool savePreferences(const QString& directory, const std::function<void(QSettings&)>& change,
                     QString* error) {
    const QString path = preferencesFilePath(directory);
    serial::OutputFile out(path);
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
        serial::OutputFile probe(path);
        if (!probe.open() || !probe.write(QByteArray(4096, '\0')) || !probe.finish())
            return probe.errorString();
        return QCoreApplication::translate("ui::Preferences", fallback);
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
            *error = why(QT_TRANSLATE_NOOP("ui::Preferences", "无法写入设置的草稿"));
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
        *error = why(QT_TRANSLATE_NOOP("ui::Preferences", "写入的设置读回不完整"));
        return false;
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace ui
