// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences file: beside comm.set in the settings directory, in INI
// format, and apart from comm.set, which it leaves as it was.
#include "serial/settingsfile.h"
#include "serial/settingslocation.h"
#include "ui/preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Writes a line settings file and then two preferences into one temporary directory, reads both
// files back as raw bytes, and reopens the preferences through the same call. The settings file
// has to come first, so that its bytes can show that saving preferences did not touch it.
class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void preferencesBesideCommSetAndApart() {
        QTemporaryDir dir;
        QString error;
        const QString commSet = serial::settingsFilePath(dir.path());
        QVERIFY(serial::writeSettingsFile(commSet, 3, 9600, &error));
        {
            auto prefs = ui::openPreferences(dir.path());
            prefs->setValue("ui/language", "en");
            prefs->setValue("line/timeoutMs", 750);
            // QSettings writes lazily; sync puts both values on disk now, so that status covers
            // the write too.
            prefs->sync();
            QCOMPARE(prefs->status(), QSettings::NoError);
            QCOMPARE(prefs->fileName(), QDir(dir.path()).filePath("sensortool.ini"));
        }
        QFile ini(ui::preferencesFilePath(dir.path()));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        // The key's part before the slash becomes the INI section: ui/language is stored as
        // language=en under [ui].
        QVERIFY2(text.contains("[ui]") && text.contains("language=en"), text.constData());
        QVERIFY2(text.contains("[line]") && text.contains("timeoutMs=750"), text.constData());

        QFile set(commSet);
        QVERIFY(set.open(QIODevice::ReadOnly));
        QCOMPARE(set.readAll(), QByteArray("3,9600\r\n"));

        auto again = ui::openPreferences(dir.path());
        QCOMPARE(again->value("ui/language").toString(), QString("en"));
        QCOMPARE(again->value("line/timeoutMs").toInt(), 750);
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
