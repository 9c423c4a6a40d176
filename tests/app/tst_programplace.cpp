// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the command line as they lie together, in the build tree, in a portable
// copy and in a package's usr/bin: both find comm.set and ports/ in the same folder, so COM1
// is one device for both, and an installed copy writes nothing beside itself.
#include "brokenports.h"
#include "clirun.h"
#include "simprocess.h"

#include <csignal>
#include <poll.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Sends SIGTERM to pid the moment file is made (inotify on its folder, no
// polling), while the program is as early in its run as a signal after that
// can find it; false when the file did not appear within timeoutMs.
bool terminateOnCreation(const QString& file, qint64 pid, int timeoutMs) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    if (::inotify_add_watch(fd, folder.constData(), IN_CREATE | IN_MOVED_TO) < 0)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(file)) {
        pollfd pf{fd, POLLIN, 0};
        if (deadline.hasExpired() ||
            ::poll(&pf, 1, static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))) < 0)
            return false;
        char events[4096];
        while (::read(fd, events, sizeof events) > 0) {
        }
    }
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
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
    // button does, and the command line as Ctrl-C does: a normal exit, the
    // line closed and its lock file removed, so nothing is left that a later
    // start must find stale. That holds from the moment the port is open: a
    // signal sent as the lock file appears finds the program still starting
    // (the window not yet shown, its event loop not yet running); a few
    // starts of that kind, and one once the program runs.
    void terminatedProgramClosesItsLine_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("early");
        QTest::addColumn<int>("starts");
        QTest::newRow("window, running") << "sensortool" << QStringList{} << false << 1;
        QTest::newRow("window, as the port opens") << "sensortool" << QStringList{} << true << 5;
        QTest::newRow("command line poll, as the port opens")
            << "sensortool-cli" << QStringList{"poll", "--interval", "50"} << true << 5;
    }
    void terminatedProgramClosesItsLine() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, early);
        QFETCH(int, starts);
        if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
            QSKIP("/var/lock is not writable here: QSerialPort takes no lock file to watch");
        QTemporaryDir root;
        const QString bin = root.filePath("tool");
        QVERIFY(copyTo(program == u"sensortool" ? kWindow : kCli, bin + "/" + program));
        std::unique_ptr<SimProcess> sim;
        QString why;
        QVERIFY2(startSimAtCom1(bin, {}, &sim, &why), qPrintable(why));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // QSerialPort's lock: the device's path, '/' as '_', in the lock folder.
        const QString lock = QStringLiteral("/var/lock/LCK..") +
                             QFileInfo(bin + "/ports/COM1").absoluteFilePath().replace('/', '_');
        for (int start = 0; start < starts; ++start) {
            QVERIFY(!QFile::exists(lock));
            QProcess run;
            endWithTest(run);
            run.setProcessEnvironment(env);
            run.start(bin + "/" + program, args);
            QVERIFY(run.waitForStarted());
            auto killed = qScopeGuard([&run] {
                run.kill();
                run.waitForFinished();
            });
            if (early) {
                QVERIFY(terminateOnCreation(lock, run.processId(), 20000));
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 20000);
                run.terminate();
            }
            const Run ended = finish(run, 20000);
            QVERIFY2(ended.finished && run.exitStatus() == QProcess::NormalExit,
                     qPrintable(QStringLiteral("start %1: %2").arg(start).arg(ended.err)));
            // A poll stopped before any of its polls was judged did not do
            // what it was asked, and says so (status 4); anything else ends 0.
            const bool pollCutShort = ended.code == 4 && program == u"sensortool-cli" &&
                                      ended.err.contains(u"poll interrupted; not done: ");
            QVERIFY2(ended.code == 0 || pollCutShort, qPrintable(ended.err));
            QVERIFY2(!QFile::exists(lock), qPrintable(QStringLiteral("start %1").arg(start)));
        }
    }

    // The window started from a terminal with a "ports" that is no folder to
    // read says so at once on standard error, before any port is tried.
    void brokenPortsToldAtStart_data() { addBrokenPortsRows(); }
    void brokenPortsToldAtStart() {
        QFETCH(BrokenPorts, ports);
        QTemporaryDir root;
        const QString bin = root.filePath("tool");
        QVERIFY(copyTo(kWindow, bin + "/sensortool"));
        MAKE_BROKEN_PORTS(bin, ports);
        QFile set(bin + "/comm.set");
        QVERIFY(set.open(QIODevice::WriteOnly));
        set.write("1,9600\r\n");
        set.close();
        const QString up = root.filePath("traffic.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess run;
        endWithTest(run);
        run.setProcessEnvironment(env);
        run.start(bin + "/sensortool", {"--lang", "en", "--traffic-log", up});
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(up), 10000);
        run.terminate();
        const Run ended = finish(run, 10000);
        QVERIFY2(ended.finished && ended.code == 0, qPrintable(ended.err));
        QVERIFY2(ended.err.contains("sensortool: " + bin + "/ports is not a readable folder ("),
                 qPrintable(ended.err));
    }

    // Settings a hostile user leaves in the settings folder never hold the
    // window's start: a FIFO where a file is read, a station list claiming
    // billions of entries. The window is up (its traffic log, opened after
    // start-up, exists) within 10 s, and a FIFO is still there afterwards.
    void hostileSettingsStartWithin10s_data() {
        QTest::addColumn<QString>("fifo"); // the file made a FIFO, if any
        QTest::addColumn<QByteArray>("ini");
        const QByteArray mqtt = "[mqtt]\nenabled=true\nurl=mqtt://127.0.0.1:1\nuser=site\n"
                                "rememberPassword=true\npasswordStore=file\n";
        QTest::newRow("sensortool.ini a FIFO") << "sensortool.ini" << QByteArray();
        QTest::newRow("mqtt-password a FIFO") << "mqtt-password" << mqtt;
        QTest::newRow("busStations size=2147483647")
            << "" << QByteArray("[busStations]\n1\\address=3\nsize=2147483647\n");
        QTest::newRow("busStations size=30000000")
            << "" << QByteArray("[busStations]\n1\\address=3\nsize=30000000\n");
    }
    void hostileSettingsStartWithin10s() {
        QFETCH(QString, fifo);
        QFETCH(QByteArray, ini);
        QTemporaryDir root;
        const QString bin = root.filePath("tool");
        QVERIFY(copyTo(kWindow, bin + "/sensortool"));
        QVERIFY(QDir(bin).mkdir("ports"));
        {
            QFile set(bin + "/comm.set");
            QVERIFY(set.open(QIODevice::WriteOnly));
            set.write("1,9600\r\n");
        }
        if (!ini.isEmpty()) {
            QFile prefs(bin + "/sensortool.ini");
            QVERIFY(prefs.open(QIODevice::WriteOnly));
            prefs.write(ini);
        }
        if (!fifo.isEmpty())
            QCOMPARE(::mkfifo(QFile::encodeName(bin + "/" + fifo).constData(), 0600), 0);
        const QString up = root.filePath("traffic.log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess run;
        endWithTest(run);
        run.setProcessEnvironment(env);
        run.start(bin + "/sensortool", {"--traffic-log", up});
        QVERIFY(run.waitForStarted());
        auto killed = qScopeGuard([&run] {
            run.kill();
            run.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(up), 10000);
        run.terminate();
        const Run ended = finish(run, 10000);
        QVERIFY2(ended.finished && ended.code == 0, qPrintable(ended.err));
        if (!fifo.isEmpty()) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(bin + "/" + fifo).constData(), &st), 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        }
    }
};

QTEST_GUILESS_MAIN(TestProgramPlace)
#include "tst_programplace.moc"
