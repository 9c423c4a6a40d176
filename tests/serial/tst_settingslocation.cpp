// SPDX-License-Identifier: GPL-3.0-or-later
// Where comm.set and the preferences file live: beside a portable copy of the program, or in the
// user's configuration folder for an installed one.
#include "serial/settingsfile.h"
#include "serial/settingslocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QFileDevice::Permissions kReadOnlyDir = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther;
const QFileDevice::Permissions kWritableDir = kReadOnlyDir | QFileDevice::WriteOwner;

// Whether a file can be made in dir, tried for real.
bool canWriteInto(const QString& dir) {
    QFile f(QDir(dir).filePath("probe"));
    const bool ok = f.open(QIODevice::WriteOnly);
    if (ok)
        f.remove();
    return ok;
}

// Whether comm.set is in the program's folder, whether that folder is writable, and whether the
// settings are kept there (or else in the configuration folder).
void addLocationRows() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("inProgramDir");
    QTest::newRow("portable: comm.set present, dir writable") << true << true << true;
    QTest::newRow("portable: comm.set present, dir read-only") << true << false << true;
    QTest::newRow("installed: no comm.set, dir read-only") << false << false << false;
    QTest::newRow("fresh copy: no comm.set, dir writable") << false << true << true;
}

} // namespace

class TestSettingsLocation : public QObject {
    Q_OBJECT
private slots:
    void decision_data() { addLocationRows(); }
    void decision() {
        QFETCH(bool, present);
        QFETCH(bool, writable);
        QFETCH(bool, inProgramDir);
        const QString programDir = "/home/u/tool";
        const QString configDir = "/home/u/.config/sensortool";
        QCOMPARE(serial::settingsDirectory(programDir, false, present, writable, configDir),
                 inProgramDir ? programDir : configDir);
        // Installed under a system prefix: never beside the program, whatever lies there or
        // whoever may write there.
        QCOMPARE(serial::settingsDirectory("/usr/bin", true, present, writable, configDir),
                 configDir);
    }

    void systemPrefix_data() {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<bool>("installed");
        QTest::newRow("/usr/bin") << "/usr/bin" << true;
        QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
        QTest::newRow("/opt/sensortool/bin") << "/opt/sensortool/bin" << true;
        QTest::newRow("/opt") << "/opt" << true;
        QTest::newRow("unpacked package") << "/tmp/root/usr/bin" << true;
        QTest::newRow("unpacked, local") << "/tmp/root/usr/local/bin" << true;
        QTest::newRow("trailing slash") << "/usr/bin/" << true;
        QTest::newRow("build tree") << "/work/main/build/bin" << false;
        QTest::newRow("home") << "/home/u/sensortool" << false;
        QTest::newRow("only a like name") << "/usrx/bin" << false;
        QTest::newRow("optical") << "/optical/bin" << false;
        QTest::newRow("usr below, not bin") << "/tmp/usr/share" << false;
    }
    void systemPrefix() {
        QFETCH(QString, programDir);
        QFETCH(bool, installed);
#ifdef Q_OS_WIN
        QSKIP("the Unix prefixes");
#endif
        QCOMPARE(serial::isSystemPrefix(programDir), installed);
    }

    // A writable usr/bin of a package unpacked elsewhere, run as root, with a comm.set left
    // there: the settings still go to the configuration folder, and nothing is created beside.
    void unpackedPackageWritesNothingBeside() {
        QTemporaryDir root;
        const QString programDir = root.filePath("usr/bin");
        const QString configDir = root.filePath("home/config/sensortool");
        QVERIFY(QDir().mkpath(programDir));
        QCOMPARE(serial::findSettingsDirectory(programDir, configDir), configDir);
        QVERIFY(QFileInfo(configDir).isDir());
        QCOMPARE(QDir(programDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    // The same cases staged on real folders.
    void onDisk_data() {
        addLocationRows();
    }
    void onDisk() {
        QFETCH(bool, present);
        QFETCH(bool, writable);
        QFETCH(bool, inProgramDir);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString programDir = root.filePath("bin");
        const QString configDir = root.filePath("config/sensortool");
        QVERIFY(QDir().mkpath(programDir));
        if (present) {
            QString error;
            QVERIFY2(
                serial::writeSettingsFile(serial::settingsFilePath(programDir), 3, 9600, &error),
                qPrintable(error));
        }
        if (!writable) {
            QVERIFY(QFile::setPermissions(programDir, kReadOnlyDir));
            const bool stillWritable = canWriteInto(programDir);
            if (stillWritable) {
                QFile::setPermissions(programDir, kWritableDir);
                QSKIP("a file could still be created in a directory with mode 0555 (running as "
                      "root, or a system without permission bits): read-only case not staged");
            }
        }

        const QString found = serial::findSettingsDirectory(programDir, configDir);
        QFile::setPermissions(programDir, kWritableDir);

        QCOMPARE(found, inProgramDir ? programDir : configDir);
        // The probe leaves nothing behind in the program's directory.
        QCOMPARE(QDir(programDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 present ? QStringList{"comm.set"} : QStringList{});
        // The configuration folder is made only when it is the one chosen, so that saving works.
        QCOMPARE(QFileInfo::exists(configDir), !inProgramDir);
        if (!inProgramDir) {
            QString error;
            QVERIFY2(serial::writeSettingsFile(serial::settingsFilePath(found), 5, 19200, &error),
                     qPrintable(error));
            const auto back = serial::readSettingsFile(serial::settingsFilePath(found));
            QVERIFY(back);
            QCOMPARE(int(back->port), 5);
        }
    }

    void userConfigDirectoryFollowsXdg() {
        QTemporaryDir xdg;
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg.path()));
        const QString dir = serial::userConfigDirectory();
        if (old.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", old);
#ifdef Q_OS_WIN
        QVERIFY(dir.endsWith("/sensortool"));
#else
        QCOMPARE(dir, QDir(xdg.path()).filePath("sensortool"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
