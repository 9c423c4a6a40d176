// SPDX-License-Identifier: GPL-3.0-or-later
// How sensortool-cli ends: names of ports that are none, values refused
// before anything goes out, outputs that cannot be written, and a port that
// goes away while the tool waits on it.
#include "brokenports.h"
#include "clirun.h"
#include "mqttbroker.h"

#include <csignal>
#include <fcntl.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The measurement read of station 1 with the default fields.
const QString kReadAt1 = QStringLiteral("01 03 00 00 00 04 44 09");

// A program folder of its own, with a copy of the tool, so that COMn maps
// through its ports/ (or, without that folder, through the system's list).
class ProgramDir {
public:
    ProgramDir() { m_ok = QFile::copy(kCli, program()); }
    bool ok() const { return m_ok; }
    QString dir() const { return m_dir.path(); }
    QString program() const { return m_dir.filePath(QStringLiteral("sensortool-cli")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    Run run(const QStringList& args) const { return runCli(args, program()); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// The count of "sent N" in the summary on standard error, -1 without one.
int sentInSummary(const QString& err) {
    static const QRegularExpression sent(QStringLiteral("^sent (\\d+), "),
                                         QRegularExpression::MultilineOption);
    const auto m = sent.match(err);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

enum class Stdout { Full, ClosedPipe };

// Whether a process is in a system call that waits to write its standard
// output: write(1, …), or the poll for room on it (one descriptor, 100 ms).
bool waitsOnStdout(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> call = f.readAll().split(' ');
    if (call.size() < 4)
        return false;
#ifdef SYS_poll
    const QByteArray write = QByteArray::number(SYS_write), poll = QByteArray::number(SYS_poll);
    return (call[0] == write && call[1] == "0x1") ||
           (call[0] == poll && call[2] == "0x1" && call[3] == "0x64");
#else
    return false;
#endif
}

// Every file the child writes stops growing at this size (write(2) then
// fails with EFBIG rather than the signal ending the process).
constexpr rlim_t kFileSizeLimit = 4096;

} // namespace

Q_DECLARE_METATYPE(Stdout)

class TestCliExits : public QObject {
    Q_OBJECT
private slots:
    // A COM name outside COM1..COM16 names no port, however large its
    // number: nothing is opened, nothing reaches the sensor at COM1.
    void comNamesOutsideTheListAreNoPort_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("saved"); // comm.set, when not empty
        QTest::addColumn<bool>("portsFolder");
        QTest::newRow("COM0") << QStringList{"--port", "COM0", "read"} << "" << true;
        QTest::newRow("COM17") << QStringList{"--port", "COM17", "param", "set", "3", "10"} << ""
                               << true;
        QTest::newRow("COM2147483648 param set")
            << QStringList{"--port", "COM2147483648", "param", "set", "3", "10"} << "" << true;
        QTest::newRow("COM99999999999 address set")
            << QStringList{"--port", "COM99999999999", "address", "set", "7"} << "" << true;
        QTest::newRow("com-1") << QStringList{"--port", "com-1", "read"} << "" << true;
        QTest::newRow("COM4294967297 without ports/")
            << QStringList{"--port", "COM4294967297", "read"} << "" << false;
        QTest::newRow("COM300 saved in comm.set")
            << QStringList{"param", "set", "3", "10"} << "300,9600\r\n"
            << true;
        QTest::newRow("COM0 saved in comm.set")
            << QStringList{"param", "set", "3", "10"} << "0,9600\r\n"
            << true;
        QTest::newRow("COM99999 saved in comm.set, past what the file's numbers hold")
            << QStringList{"read"} << "99999,9600\r\n"
            << true;
    }
    void comNamesOutsideTheListAreNoPort() {
        QFETCH(QStringList, args);
        QFETCH(QString, saved);
        QFETCH(bool, portsFolder);
        ProgramDir dir;
        QVERIFY(dir.ok());
        std::unique_ptr<SimProcess> sim;
        if (portsFolder) {
            sim = std::make_unique<SimProcess>(dir.dir(), 1, QStringList{"--log"});
            QVERIFY(sim->isRunning());
        }
        if (!saved.isEmpty()) {
            QFile set(dir.path("comm.set"));
            QVERIFY(set.open(QIODevice::WriteOnly));
            set.write(saved.toLatin1());
        }
        const Run r = dir.run(args);
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(u"no such port"), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        if (!sim)
            return;
        // The sensor at COM1 answers, and the only request it heard is this one.
        QCOMPARE(dir.run({"--port", "COM1", "read"}).code, 0);
        QTRY_VERIFY(!requestsLogged(*sim).isEmpty());
        QCOMPARE(requestsLogged(*sim), QStringList{kReadAt1});
    }

    // A rate saved in comm.set outside the baud list opens no port, as in the
    // window, where the command line used 9600 without a word; 0 stands for
    // the default rate, as for the window; --baud overrides what is saved.
    void savedRateOutsideTheListOpensNoPort_data() {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("2400") << QByteArray("1,2400\r\n") << QStringList{"read"} << 3;
        QTest::newRow("12345 beside --port")
            << QByteArray("1,12345\r\n") << QStringList{"--port", "COM1", "read"} << 3;
        QTest::newRow("0: the default rate") << QByteArray("1,0\r\n") << QStringList{"read"} << 0;
        QTest::newRow("2400 with --baud 9600")
            << QByteArray("1,2400\r\n") << QStringList{"--baud", "9600", "read"} << 0;
    }
    void savedRateOutsideTheListOpensNoPort() {
        QFETCH(QByteArray, saved);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        ProgramDir dir;
        QVERIFY(dir.ok());
        SimProcess sim(dir.dir(), 1, {"--log"});
        QVERIFY(sim.isRunning());
        QFile set(dir.path("comm.set"));
        QVERIFY(set.open(QIODevice::WriteOnly));
        set.write(saved);
        set.close();
        const Run r = dir.run(args);
        QCOMPARE(r.code, code);
        if (code == 0) {
            QTRY_COMPARE(requestsLogged(sim), QStringList{kReadAt1});
            return;
        }
        const QString rate = QString::fromLatin1(saved.mid(2).trimmed());
        QVERIFY2(r.err.contains(QString("the rate %1 saved in %2 is none of 4800, 9600, 14400, "
                                        "19200; use --baud")
                                    .arg(rate, dir.path("comm.set"))),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(requestsLogged(sim).isEmpty());
    }

    // A "ports" beside the program that is no folder it can read (an
    // unmounted stick's link, a file, a loop) opens nothing: not the system's
    // first port, for a COM name nor for comm.set's port; exit 3 with why.
    void brokenPortsOpensNothing_data() { addBrokenPortsRows(); }
    void brokenPortsOpensNothing() {
        QFETCH(BrokenPorts, ports);
        ProgramDir dir;
        QVERIFY(dir.ok());
        MAKE_BROKEN_PORTS(dir.dir(), ports);
        QFile set(dir.path("comm.set"));
        QVERIFY(set.open(QIODevice::WriteOnly));
        set.write("1,9600\r\n");
        set.close();
        const QString why = QString("cannot open COM1: COM1 does not open: %1 is not a readable "
                                    "folder (")
                                .arg(dir.path("ports"));
        for (const QStringList& args :
             {QStringList{"--port", "COM1", "read"}, QStringList{"param", "set", "3", "10"}}) {
            const Run r = dir.run(QStringList{"--lang", "en"} + args);
            QCOMPARE(r.code, 3);
            QVERIFY2(r.err.contains(why), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
        // The port list says the same of every entry.
        const Run list = dir.run({"--lang", "en", "ports"});
        QCOMPARE(list.code, 0);
        QCOMPARE(list.out.count(dir.path("ports") + " is not a readable folder"), 16);
    }

    // Values the command line refuses (exit 2) before the line is touched:
    // fractions where a whole number is meant, numbers that do not fit,
    // empty values, and options that only qualify another one.
    void refusedBeforeTheLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("--addr 1.5") << QStringList{"--addr", "1.5", "read"} << "--addr: '1.5'";
        QTest::newRow("--addr beyond 32 bits")
            << QStringList{"--addr", "4294967297", "read"} << "--addr: '4294967297'";
        QTest::newRow("address set 5.5")
            << QStringList{"address", "set", "5.5"} << "address set: '5.5' is not a whole number";
        QTest::newRow("address set 5.0")
            << QStringList{"address", "set", "5.0"} << "address set: '5.0' is not a whole number";
        QTest::newRow("--count beyond 32 bits")
            << QStringList{"poll", "--count", "4294967297"} << "--count: '4294967297'";
        QTest::newRow("--csv empty")
            << QStringList{"poll", "--count", "1", "--csv", ""} << "--csv: empty value";
        QTest::newRow("--csv= empty")
            << QStringList{"poll", "--count", "1", "--csv="} << "--csv: empty value";
        QTest::newRow("--traffic-log empty")
            << QStringList{"--traffic-log", "", "read"} << "--traffic-log: empty value";
        QTest::newRow("--mqtt-prefix empty")
            << QStringList{"poll",          "--count", "1", "--mqtt", "mqtt://127.0.0.1:1",
                           "--mqtt-prefix", ""}
            << "--mqtt-prefix: empty value";
        QTest::newRow("--mqtt-prefix without --mqtt")
            << QStringList{"poll", "--count", "1", "--mqtt-prefix", "hall"}
            << "--mqtt-prefix needs --mqtt";
        QTest::newRow("--mqtt-user without --mqtt")
            << QStringList{"poll", "--count", "1", "--mqtt-user", "rig"}
            << "--mqtt-user needs --mqtt";
        QTest::newRow("--interval no number")
            << QStringList{"poll", "--interval", "abc"} << "'abc' is not a number from 50 to 60000";
        // Lists of stations.
        const auto addrRead = [](const char* list) { return QStringList{"--addr", list, "read"}; };
        QTest::newRow("--addr list, empty item")
            << addrRead("1,,7") << "--addr: an empty item in '1,,7'";
        QTest::newRow("--addr list, trailing comma")
            << addrRead("1,7,") << "--addr: an empty item in '1,7,'";
        QTest::newRow("--addr list, empty") << addrRead("") << "--addr: empty value";
        QTest::newRow("--addr list, downwards")
            << addrRead("5-1") << "--addr: the range '5-1' runs downwards";
        QTest::newRow("--addr list, zero")
            << addrRead("0") << "--addr: '0' is not a whole number from 1 to 247";
        QTest::newRow("--addr list, 248 in a list")
            << addrRead("1,248") << "--addr: '248' is not a whole number from 1 to 247";
        QTest::newRow("--addr list, open range")
            << addrRead("1-") << "--addr: '1-' is neither an address from 1 to 247 nor a range";
        QTest::newRow("--addr list, letter")
            << addrRead("a") << "--addr: 'a' is neither an address from 1 to 247 nor a range";
        QTest::newRow("--addr list, twice")
            << addrRead("1-5,3") << "--addr: station 3 is named twice in '1-5,3'";
        QTest::newRow("list for param get")
            << QStringList{"--addr", "1,7", "param", "get", "1"}
            << "--addr: a list of stations is for read, regs read, poll and listen";
        QTest::newRow("list for address set")
            << QStringList{"--addr", "1-3", "address", "set", "5"}
            << "--addr: a list of stations is for read, regs read, poll and listen";
        QTest::newRow("list for record")
            << QStringList{"--addr", "1,2", "record", "r.json"}
            << "--addr: a list of stations is for read, regs read, poll and listen";
        QTest::newRow("listen has no interval")
            << QStringList{"listen", "--interval", "100"} << "unknown option '--interval'";
        // The option groups go to the commands that take them, and only there.
        QTest::newRow("listen has no read options")
            << QStringList{"listen", "--function", "4"} << "unknown option '--function'";
        QTest::newRow("read has no outputs")
            << QStringList{"read", "--csv", "r.csv"} << "unknown option '--csv'";
        QTest::newRow("--mqtt-user without --mqtt, listen")
            << QStringList{"listen", "--count", "1", "--mqtt-user", "rig"}
            << "--mqtt-user needs --mqtt";
    }
    void refusedBeforeTheLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        Bench b({"--log"});
        QVERIFY(b.ok());
        const Run r = b.run(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(b.run({"read"}).code, 0);
        QTRY_VERIFY(!requestsLogged(b.sim()).isEmpty());
        QCOMPARE(requestsLogged(b.sim()), QStringList{kReadAt1});
    }

    // Standard output that takes nothing more ends the run with exit 6 and
    // the reason; with MQTT the readings taken until then are all published
    // first.
    void stdoutThatCannotBeWrittenEndsTheRun_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<Stdout>("stdoutIs");
        QTest::addColumn<bool>("mqtt");
        const QStringList endless = {"poll", "--interval", "50"};
        QTest::newRow("read, /dev/full") << QStringList{"read"} << Stdout::Full << false;
        QTest::newRow("--json address get, /dev/full")
            << QStringList{"--json", "address", "get"} << Stdout::Full << false;
        QTest::newRow("poll, /dev/full") << endless << Stdout::Full << false;
        QTest::newRow("poll --mqtt, /dev/full") << endless << Stdout::Full << true;
        QTest::newRow("poll, closed pipe") << endless << Stdout::ClosedPipe << false;
        QTest::newRow("poll --mqtt, closed pipe") << endless << Stdout::ClosedPipe << true;
    }
    void stdoutThatCannotBeWrittenEndsTheRun() {
        QFETCH(QStringList, command);
        QFETCH(Stdout, stdoutIs);
        QFETCH(bool, mqtt);
        QTemporaryDir dir;
        MqttBroker broker(dir.path());
        std::unique_ptr<MqttSubscriber> sub;
        if (mqtt) {
            QVERIFY(broker.start());
            sub = std::make_unique<MqttSubscriber>(broker.port(), "rig/#");
            QTRY_VERIFY(sub->subscribed());
            command += QStringList{"--mqtt", broker.url(), "--mqtt-prefix", "rig"};
        }
        Bench b({});
        QVERIFY(b.ok());
        QProcess p;
        // `| head -n 1`: the reader goes away after the first line.
        QProcess head;
        if (stdoutIs == Stdout::Full) {
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
        } else {
            p.setStandardOutputProcess(&head);
            head.start(QStringLiteral("head"), {"-n", "1"});
            QVERIFY(head.waitForStarted());
        }
        p.start(kCli, QStringList{"--port", b.port()} + command);
        const Run r = finish(p, 10000);
        QVERIFY2(r.finished, "the run went on");
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains(u"cannot write standard output: "), qPrintable(r.err));
        if (!command.contains(u"poll"))
            return;
        // The poll ends as an interrupt ends it: with its summary.
        const int sent = sentInSummary(r.err);
        QVERIFY2(sent >= 1, qPrintable(r.err));
        if (stdoutIs == Stdout::Full)
            QCOMPARE(sent, 1);
        if (stdoutIs == Stdout::ClosedPipe) {
            QVERIFY(head.waitForFinished());
            QCOMPARE(lines(QString::fromUtf8(head.readAllStandardOutput())).size(), 1);
        }
        if (sub)
            QTRY_COMPARE(sub->payloads("rig/1/json").size(), sent);
    }

    // Ctrl-C while standard output is a pipe nobody reads, full: the run ends
    // within a second, its output dropped and said so, where it waited for
    // the reader. The pipe is a FIFO the test holds open and never reads,
    // shrunk to two pages so that a few readings fill it.
    void interruptWithAFullPipeEndsAtOnce() {
#ifndef SYS_poll
        QSKIP("the system calls are looked at by their x86-64 numbers");
#endif
        Bench b({});
        QVERIFY(b.ok());
        const QByteArray fifo = QFile::encodeName(b.path("stdout"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const int held = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(held >= 0);
        auto closed = qScopeGuard([held] { ::close(held); });
        QCOMPARE(::fcntl(held, F_SETPIPE_SZ, 8192), 8192);
        QProcess p;
        p.setStandardOutputFile(b.path("stdout"));
        b.start(p, {"--json", "poll", "--interval", "50"});
        // More than a page held, and the run waits to write the next reading.
        int bytes = 0;
        QTRY_VERIFY_WITH_TIMEOUT(::ioctl(held, FIONREAD, &bytes) == 0 && bytes > 4096 &&
                                     waitsOnStdout(p.processId()),
                                 20000);
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        const Run r = finish(p, 10000);
        QVERIFY2(r.finished, "the run waited for the reader");
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains(u"interrupted while standard output was not read: the rest of the "
                                u"output is dropped"),
                 qPrintable(r.err));
        QVERIFY2(sentInSummary(r.err) >= 1, qPrintable(r.err));
    }

    // A CSV file or a traffic log that stops growing (the file size limit
    // stands for a full disk): the poll goes on, says why the file stopped,
    // and exits 6.
    void outputFileThatStopsFailsTheRun_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("--csv") << "--csv"
                               << "run.csv"
                               << "CSV recording stopped";
        QTest::newRow("--traffic-log") << "--traffic-log"
                                       << "traffic.log"
                                       << "traffic.log";
    }
    void outputFileThatStopsFailsTheRun() {
        QFETCH(QString, option);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        Bench b({});
        QVERIFY(b.ok());
        const QString path = b.path(file);
        constexpr int kPolls = 50;
        const QStringList poll{"poll", "--interval", "50", "--count", QString::number(kPolls)};
        // --traffic-log is a global option, --csv one of poll's.
        const QStringList args =
            option == u"--csv" ? QStringList{"--port", b.port()} + poll + QStringList{option, path}
                               : QStringList{"--port", b.port(), option, path} + poll;
        QProcess p;
        p.setChildProcessModifier([] {
            const rlimit limit{kFileSizeLimit, kFileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        });
        p.start(kCli, args);
        const Run r = finish(p);
        QVERIFY(r.finished);
        QCOMPARE(r.code, 6);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(lines(r.out).size(), kPolls);
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(QFileInfo(path).size() <= qint64(kFileSizeLimit));
    }

    // The sensor's end of the line closes while a command of one exchange
    // waits for its reply: the run ends at once with exit 3 and the reason,
    // not after the response timeout. (poll and listen ride the loss out:
    // tests/cli/tst_outage.)
    void portLostWhileWaitingEndsAtOnce_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("afterALine"); // lose the port once a reading is out
        const QStringList silent = {"--drop-every", "1", "--log"};
        QTest::newRow("read awaiting the reply")
            << silent << QStringList{"--timeout", "20000", "read"} << false;
        QTest::newRow("param get awaiting the reply")
            << silent << QStringList{"--timeout", "20000", "param", "get", "1"} << false;
    }
    void portLostWhileWaitingEndsAtOnce() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(bool, afterALine);
        Bench b(simArgs);
        QVERIFY(b.ok());
        QProcess p;
        p.start(kCli, QStringList{"--port", b.port()} + args);
        if (afterALine)
            QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 10000);
        else
            QTRY_VERIFY(!requestsLogged(b.sim()).isEmpty());
        QElapsedTimer since;
        since.start();
        b.sim().kill();
        const Run r = finish(p, 10000);
        const qint64 took = since.elapsed();
        QVERIFY(r.finished);
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(u"device disconnected"), qPrintable(r.err));
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
    }
};

QTEST_GUILESS_MAIN(TestCliExits)
#include "tst_cliexits.moc"
