// SPDX-License-Identifier: GPL-3.0-or-later
// How sensortool-cli ends: names of ports that are none, values refused
// before anything goes out, outputs that cannot be written, and a port that
// goes away while the tool waits on it.
#include "clirun.h"
#include "mqttbroker.h"

#include <csignal>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <sys/resource.h>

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

    // The sensor's end of the line closes while the tool waits, for a reply,
    // between two polls or for the next upload: the run ends at once with
    // exit 3 and the reason, not after the response timeout or the interval.
    void portLostWhileWaitingEndsAtOnce_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("afterALine"); // lose the port once a reading is out
        const QStringList silent = {"--drop-every", "1", "--log"};
        QTest::newRow("read awaiting the reply")
            << silent << QStringList{"--timeout", "20000", "read"} << false;
        QTest::newRow("poll awaiting the reply")
            << silent << QStringList{"--timeout", "20000", "poll", "--interval", "50"} << false;
        QTest::newRow("poll between two readings")
            << QStringList{"--log"} << QStringList{"poll", "--interval", "60000"} << true;
        QTest::newRow("listen between two uploads")
            << QStringList{"--mode", "2", "--interval", "1"} << QStringList{"listen"} << true;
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
