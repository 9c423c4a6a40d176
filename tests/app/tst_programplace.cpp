// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the command line as they lie together, in the build tree, in a portable
// copy and in a package's usr/bin: both find comm.set and ports/ in the same folder, so COM1
// is one device for both, and an installed copy writes nothing beside itself.
#include "clirun.h"
#include "simprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifndef SENSORTOOL_PATH
#error "SENSORTOOL_PATH must name the sensortool binary"
#endif

namespace {

const QString kWindow = QStringLiteral(SENSORTOOL_PATH);

bool copyTo(const QString& from, const QString& to) {
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::permissions(from));
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestProgramPlace : public QObject {
    Q_OBJECT
private slots:
    // As they are installed into one folder, the build puts them into one.
    void buildTreeHoldsBothProgramsInOneFolder() {
        QCOMPARE(QFileInfo(kWindow).absolutePath(), QFileInfo(kCli).absolutePath());
        QCOMPARE(QFileInfo(kWindow).absoluteDir().dirName(), QStringLiteral("bin"));
    }

    void bothFindTheSameSettingsFolder_data() {
        QTest::addColumn<QString>("programDir"); // in the scratch root
        QTest::addColumn<bool>("installed");
        QTest::newRow("portable copy") << "tool" << false;
        QTest::newRow("package unpacked") << "root/usr/bin" << true;
    }
    void bothFindTheSameSettingsFolder() {
        QFETCH(QString, programDir);
        QFETCH(bool, installed);
        QTemporaryDir root;
        const QString bin = root.filePath(programDir);
        QVERIFY(copyTo(kWindow, bin + "/sensortool"));
        QVERIFY(copyTo(kCli, bin + "/sensortool-cli"));
        const QString configHome = root.filePath("config");
        const QString settingsDir = installed ? configHome + "/sensortool" : bin;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", configHome);
        env.remove("DISPLAY");
        const QStringList before = entries(bin);

        // The window says where; a sensor linked there as COM1 is COM1 for the command line.
        QProcess window;
        window.setProcessEnvironment(env);
        window.start(bin + "/sensortool", {"--settings-dir"});
        const Run printed = finish(window);
        QCOMPARE(printed.code, 0);
        QCOMPARE(printed.out.trimmed(), QDir::toNativeSeparators(settingsDir));

        SimProcess sim(settingsDir, 1, {"--values", "1234,25.3,45.6,3.2"});
        QVERIFY(sim.isRunning());
        const Run read = runCli({"--port", "COM1", "read"}, bin + "/sensortool-cli", env);
        QVERIFY2(read.code == 0, qPrintable(read.err));
        QVERIFY2(read.out.contains("illuminance 1234"), qPrintable(read.out));
        const Run ports = runCli({"ports"}, bin + "/sensortool-cli", env);
        QVERIFY2(ports.out.contains(sim.device()) || ports.out.contains(settingsDir),
                 qPrintable(ports.out));

        // Nothing was made beside an installed program.
        if (installed)
            QCOMPARE(entries(bin), before);
    }

    // SIGTERM (a logout, a service stop, kill) ends the window as its close
    // button does: a normal exit, the line closed and its lock file removed,
    // so nothing is left that a later start must find stale.
    void terminatedWindowClosesItsLine() {
        if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
            QSKIP("/var/lock is not writable here: QSerialPort takes no lock file to watch");
        QTemporaryDir root;
        const QString bin = root.filePath("tool");
        QVERIFY(copyTo(kWindow, bin + "/sensortool"));
        std::unique_ptr<SimProcess> sim;
        QString why;
        QVERIFY2(startSimAtCom1(bin, {}, &sim, &why), qPrintable(why));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess window;
        window.setProcessEnvironment(env);
        window.start(bin + "/sensortool");
        QVERIFY(window.waitForStarted());
        auto killed = qScopeGuard([&window] {
            window.kill();
            window.waitForFinished();
        });
        // QSerialPort's lock: the device's path, '/' as '_', in the lock folder.
        const QString lock = QStringLiteral("/var/lock/LCK..") +
                             QFileInfo(bin + "/ports/COM1").absoluteFilePath().replace('/', '_');
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 20000);
        window.terminate();
        const Run ended = finish(window, 20000);
        QVERIFY2(ended.code == 0, qPrintable(ended.err));
        QVERIFY(!QFile::exists(lock));
    }
};

QTEST_GUILESS_MAIN(TestProgramPlace)
#include "tst_programplace.moc"
