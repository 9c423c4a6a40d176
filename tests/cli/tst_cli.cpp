// SPDX-License-Identifier: GPL-3.0-or-later
// sensortool-cli as a script sees it: the built binary run against sensorsim
// on a pseudo-terminal, its output and its exit code.
#include "clirun.h"
#include "mqttbroker.h"

#include <csignal>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the built command-line tool as a child process, mostly against a simulated sensor, and
// checks what it prints, what it writes and how it exits. A Bench supplies the simulator and its
// port, and its run() calls the tool on that port; runCli() is used directly where a test picks
// the port, the program copy or the environment itself. The exit codes checked are 0 for success,
// 1 for a refusal or an unverified address, 2 for bad arguments, 3 for a port that does not open
// and 4 for missing replies. The class holds no state, and kPinned fixes readings at address 3,
// hence the many "--addr 3".
const QStringList kPinned = {"--values", "1234,25.3,45.6,3.2", "--address", "3"};

// Where a reading goes, for the error reading's table.
enum class Output { JsonRead, JsonPoll, Text, Csv, Mqtt, Record };

} // namespace

// Lets Output travel as a column of a test table. The macro has to stand at global scope, which is
// why it follows the unnamed namespace instead of sitting beside the enum.
Q_DECLARE_METATYPE(Output)

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void helpListsEveryCommandWithAnExample() {
        const Run r = runCli({"--help"});
        QCOMPARE(r.code, 0);
        for (const char* example : {" ports", " read", " poll ", "param get 1", "param set 3 10",
                                    "address get", "address set 5", " scan ", " record "}) {
            // The example has to stand on an indented line that starts with the program's name, so
            // a command merely mentioned in running text does not count. MultilineOption makes ^
            // match at each line start.
            const QRegularExpression re(
                QStringLiteral("^ +sensortool-cli.*%1").arg(QRegularExpression::escape(example)),
                QRegularExpression::MultilineOption);
            QVERIFY2(re.match(r.out).hasMatch(), example);
        }
        const Run v = runCli({"--version"});
        QCOMPARE(v.code, 0);
        // Pins the major version alone, so a minor release leaves the test untouched.
        QVERIFY(v.out.startsWith(u"sensortool-cli 1."));
    }

    // Each row is a command line that must be refused and a piece of text the refusal must
    // contain. Rows with "--lang zh" fix the language, since their reason is compared in Chinese.
    void badArgumentsExit2WithTheReason_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "read"} << "--frobnicate";
        QTest::newRow("unknown command") << QStringList{"--port", "/dev/null", "fly"} << "fly";
        QTest::newRow("bad number") << QStringList{"--addr", "x1", "read"} << "--addr";
        QTest::newRow("rate outside the list") << QStringList{"--baud", "2400", "read"} << "2400";
        QTest::newRow("missing value") << QStringList{"--timeout"} << "--timeout needs a value";
        QTest::newRow("param number") << QStringList{"param", "get", "4"} << "parameter";
        QTest::newRow("param entry")
            << QStringList{"--lang", "zh", "param", "set", "1", "abc"} << "你输入的值有误!";
        // One step past the register: 6.5536 times 10000 is 65536, while 16 bits end at 65535.
        QTest::newRow("param above 16 bits")
            << QStringList{"--lang", "zh", "param", "set", "1", "6.5536"} << "你输入的值有误!";
        QTest::newRow("new address 36") << QStringList{"--lang", "zh", "address", "set", "36"}
                                        << "请指定正确的设备地址，正确值范围为1-35!";
        QTest::newRow("new address 0") << QStringList{"--lang", "zh", "address", "set", "0"}
                                       << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("register count 25") << QStringList{"--lang", "zh", "read", "--length", "25"}
                                           << "你输入的数据长度格式有误,正确的值应该为1-24!";
        // A floating-point parser would accept 1e3 as 1000; a start address must not be read that
        // way.
        QTest::newRow("start address no number")
            << QStringList{"--lang", "zh", "read", "--start", "1e3"} << "你输入的起始地址格式有误!";
        // Modbus function 6 writes a register, so it is no choice for a read.
        QTest::newRow("function 6") << QStringList{"read", "--function", "6"} << "--function";
        // Just under the lower limit of 50, and with a fraction, so rounding it up to 50 before
        // the check would let it through.
        QTest::newRow("interval 49.9") << QStringList{"--lang", "zh", "poll", "--interval", "49.9"}
                                       << "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
        QTest::newRow("scan range reversed")
            << QStringList{"scan", "--from", "9", "--to", "3"} << "--from 9";
    }
    // The reason and the pointer to --help belong on stderr. stdout must stay empty, so that a
    // script reading it never takes an error text for data.
    void badArgumentsExit2WithTheReason() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const Run r = runCli(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY(r.err.contains(u"--help"));
        QVERIFY(r.out.isEmpty());
    }

    // A refused value never reaches the line, though the port is there.
    void refusedValueWritesNothing() {
        // "--log" is passed wherever requestsLogged() is consulted later; kPinned does not include
        // it.
        Bench b(kPinned + QStringList{"--log"});
        QVERIFY(b.ok());
        QCOMPARE(b.run({"--addr", "3", "param", "set", "2", "-0.3"}).code, 2);
        QCOMPARE(b.run({"--addr", "3", "address", "set", "99"}).code, 2);
        // The sensor still answers, and the only request it saw is this one.
        QCOMPARE(b.run({"--addr", "3", "read"}).code, 0);
        // The simulator is a process of its own and its log may arrive after the tool has exited,
        // so the test waits for a first entry. The whole list is then compared: a frame sent by
        // either refused command would be an extra entry.
        QTRY_VERIFY(!requestsLogged(b.sim()).isEmpty());
        QCOMPARE(requestsLogged(b.sim()), QStringList{"03 03 00 00 00 04 45 EB"});
    }

    // Checks one reading as text and as JSON. The registers hold temperature, humidity and wind
    // times 100, so 25.3 is 2530 and 3.2 is 320, while illuminance stands as it is.
    void readPrintsTheValueBoxes() {
        Bench b(kPinned);
        QVERIFY(b.ok());
        const Run r = b.run({"--addr", "3", "read"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        // The first five lines are fixed by the pinned values and compared exactly. The sixth
        // holds a measured time, so just its shape is checked; value(5) yields an empty string if
        // the line is absent, which fails the match instead of reading past the list.
        QCOMPARE(l.mid(0, 5),
                 QStringList({"illuminance 1234 LX", "temperature 25.3 ℃", "humidity 45.6 %RH",
                              "wind 3.2 m/S", "registers 1234 2530 4560 320"}));
        QVERIFY(QRegularExpression(R"(^rtt \d+\.\d ms$)").match(l.value(5)).hasMatch());

        const Run j = b.run({"--addr", "3", "--json", "read", "--length", "2"});
        QCOMPARE(j.code, 0);
        QCOMPARE(lines(j.out).size(), 1);
        const QJsonObject o = jsonLine(j.out);
        QCOMPARE(o["address"].toInt(), 3);
        // With two registers asked for, "values" still has four places and the channels not read
        // are null, so a script can index by channel whatever the length. "registers" holds just
        // what was read.
        QCOMPARE(o["values"].toArray(), QJsonArray({1234, 25.3, QJsonValue(), QJsonValue()}));
        QCOMPARE(o["registers"].toArray(), QJsonArray({1234, 2530}));
        QCOMPARE(o["verdict"].toString(), "ok");
        QVERIFY(o["rtt_ms"].isDouble());
    }

    // A negative temperature shows as the box shows it; FFFF in a channel from
    // temperature on is the sensor's error reading, no value; on illuminance
    // 65535 is a value.
    void readShowsNegativeAndErrorReadings() {
        // 655.35 times 100 is 65535, so the humidity register becomes FFFF by way of an ordinary
        // number. -10.5 gives -1050, stored as 65536 - 1050 = 64486.
        Bench b({"--values", "65535,-10.5,655.35,0.02"});
        QVERIFY(b.ok());
        const Run j = b.run({"--json", "read"});
        QCOMPARE(j.code, 0);
        const QJsonObject o = jsonLine(j.out);
        QCOMPARE(o["values"].toArray(), QJsonArray({65535, -10.5, QJsonValue(), 0.02}));
        QCOMPARE(o["error_readings"].toArray(), QJsonArray({"humidity"}));
        QCOMPARE(o["registers"].toArray(), QJsonArray({65535, 64486, 65535, 2}));
        QCOMPARE(o["verdict"].toString(), "ok");
    }

    // Temperature and wind hold FFFF: in every output of the command line the
    // channel has no number and is named an error reading; illuminance and
    // humidity keep their values, and the poll counts as answered.
    void errorReadingsInEveryOutput_data() {
        QTest::addColumn<Output>("output");
        QTest::newRow("json read") << Output::JsonRead;
        QTest::newRow("json poll") << Output::JsonPoll;
        QTest::newRow("text read") << Output::Text;
        QTest::newRow("csv") << Output::Csv;
        QTest::newRow("mqtt") << Output::Mqtt;
        QTest::newRow("record") << Output::Record;
    }
    // Runs the same sensor state through one output per row. The three JSON forms, the MQTT
    // payload and the record's reading share one check, so they cannot drift apart in how they
    // show an error channel.
    void errorReadingsInEveryOutput() {
        QFETCH(Output, output);
        Bench b({"--values", "812,error,50,error"});
        QVERIFY(b.ok());
        const QJsonArray values{812, QJsonValue(), 50, QJsonValue()};
        const QJsonArray named{"temperature", "wind"};
        // A failing QCOMPARE returns from the lambda only; the failure is recorded and the row
        // fails, but the lines after the call still run.
        const auto checkJson = [&](const QJsonObject& o) {
            QCOMPARE(o["values"].toArray(), values);
            QCOMPARE(o["error_readings"].toArray(), named);
            QCOMPARE(o["registers"].toArray(), QJsonArray({812, 65535, 5000, 65535}));
            QCOMPARE(o["verdict"].toString(), "ok");
        };
        // Three polls at 50 ms, the shortest interval the tool accepts, keep the poll rows quick.
        const QStringList poll{"poll", "--interval", "50", "--count", "3"};
        switch (output) {
        case Output::JsonRead: {
            const Run r = b.run({"--json", "read"});
            QCOMPARE(r.code, 0);
            checkJson(jsonLine(r.out));
            break;
        }
        case Output::JsonPoll: {
            const Run r = b.run(QStringList{"--json"} + poll);
            QCOMPARE(r.code, 0);
            const QStringList l = lines(r.out);
            QCOMPARE(l.size(), 3);
            // Each poll is a complete JSON object on its own line, so the output can be parsed
            // line by line while the poll is still running.
            for (const QString& line : l)
                checkJson(QJsonDocument::fromJson(line.toUtf8()).object());
            break;
        }
        case Output::Text: {
            const Run r = b.run({"read"});
            QCOMPARE(r.code, 0);
            QCOMPARE(
                lines(r.out).mid(0, 5),
                QStringList({"illuminance 812 LX", "temperature error reading", "humidity 50 %RH",
                             "wind error reading", "registers 812 65535 5000 65535"}));
            const Run p = b.run(poll);
            QCOMPARE(p.code, 0);
            // Matches from the verdict up to the last channel. What stands around it on the line
            // is left open.
            QVERIFY2(lines(p.out).value(0).contains(
                         "ok  812 LX  temperature error reading  50 %RH  wind error reading"),
                     qPrintable(p.out));
            break;
        }
        case Output::Csv: {
            const QString csv = b.path("run.csv");
            const Run r = b.run(poll + QStringList{"--csv", csv});
            QCOMPARE(r.code, 0);
            QFile f(csv);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList rows =
                QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
            // One header and three polls. The rows end in CRLF, and SkipEmptyParts drops the empty
            // piece behind the last one.
            QCOMPARE(rows.size(), 4);
            // time,address,illuminance,temperature,humidity,wind,verdict,rtt_ms,registers
            for (const QString& row : rows.mid(1)) {
                // Splitting at commas is enough because the registers share one field, separated
                // by spaces. Fields 2 to 6 are the four channels and the verdict: an error channel
                // leaves its field empty, but the comma stays and the later columns keep their
                // places.
                const QStringList fields = row.split(u',');
                QCOMPARE(fields.mid(2, 5), QStringList({"812", "", "50", "", "ok"}));
                QCOMPARE(fields.value(8), "812 65535 5000 65535");
            }
            break;
        }
        case Output::Mqtt: {
            QTemporaryDir dir;
            MqttBroker broker(dir.path());
            QVERIFY(broker.start());
            MqttSubscriber sub(broker.port(), "err/#");
            // The poll must not start before the subscription stands: a broker does not pass
            // unretained messages on to a client that subscribes later. The longer limit allows
            // for the broker and the subscriber starting up.
            QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 10000);
            const Run r = b.run(poll + QStringList{"--mqtt", broker.url(), "--mqtt-prefix", "err"});
            QCOMPARE(r.code, 0);
            // Messages reach the subscriber independently of the tool's exit, so the count is
            // awaited. The 1 in the topic is the sensor's address; neither the simulator nor the
            // tool was given another.
            QTRY_COMPARE_WITH_TIMEOUT(sub.payloads("err/1/json").size(), 3, 10000);
            for (const QByteArray& payload : sub.payloads("err/1/json"))
                checkJson(QJsonDocument::fromJson(payload).object());
            // The readings are all in: the channel topics went out before them.
            QCOMPARE(sub.payloads("err/1/illuminance").value(0), QByteArray("812"));
            QCOMPARE(sub.payloads("err/1/humidity").value(0), QByteArray("50"));
            // An error channel publishes nothing on its own topic, neither an empty payload nor
            // 65535. A subscriber learns of it from "error_readings" in the JSON payload.
            QCOMPARE(sub.payloads("err/1/temperature"), QList<QByteArray>{});
            QCOMPARE(sub.payloads("err/1/wind"), QList<QByteArray>{});
            break;
        }
        case Output::Record: {
            const QString file = b.path("record.json");
            const Run r = b.run({"record", file});
            QCOMPARE(r.code, 0);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QJsonObject reading = QJsonDocument::fromJson(f.readAll())["reading"].toObject();
            checkJson(reading);
            // Beside the numeric "values", the record keeps each channel as text. Here too an
            // error reading is null and not the text "65535".
            const QJsonObject channels = reading["channels"].toObject();
            QCOMPARE(channels["illuminance"].toString(), "812");
            QVERIFY(channels["temperature"].isNull());
            QCOMPARE(channels["humidity"].toString(), "50");
            QVERIFY(channels["wind"].isNull());
            break;
        }
        }
    }

    // Reads the same seven registers with an independent Modbus program and with the tool, and
    // expects equal numbers. A mistake in register order or byte order that the tool and the
    // simulator had in common would show here. A missing mbpoll fails the test, so its absence
    // cannot pass for agreement.
    void readAgreesWithMbpoll() {
        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            QFAIL("mbpoll is missing: run scripts/setup");
        Bench b({"--values", "4660,-10.5,60,0.02", "--address", "3", "--coefficient", "12000"});
        QVERIFY(b.ok());
        QProcess mb;
        // Asks address 3 for seven 16-bit holding registers from 0, once, at 9600 baud without
        // parity. -0 makes the numbering start at 0 as in the tool; without it mbpoll counts from
        // 1.
        mb.start("mbpoll", {"-m", "rtu", "-b", "9600", "-P", "none", "-t", "4", "-0", "-1", "-o",
                            "2", "-a", "3", "-r", "0", "-c", "7", b.port()});
        // mbpoll has to be done with the port before the tool uses the same one below.
        QVERIFY(mb.waitForFinished(15000));
        QCOMPARE(mb.exitCode(), 0);
        QStringList theirs;
        // Captures the digits that directly follow the "[n]:" index, so anything mbpoll prints
        // behind the number is ignored.
        const QRegularExpression re(R"(^\[\d+\]:\s+(\d+))", QRegularExpression::MultilineOption);
        for (auto it = re.globalMatch(QString::fromLocal8Bit(mb.readAllStandardOutput()));
             it.hasNext();)
            theirs << it.next().captured(1);
        const Run r = b.run({"--addr", "3", "--json", "read", "--length", "7"});
        QCOMPARE(r.code, 0);
        QStringList ours;
        for (const QJsonValue v : jsonLine(r.out)["registers"].toArray())
            ours << QString::number(v.toInt());
        // Checked first because two empty lists would compare equal.
        QCOMPARE(theirs.size(), 7);
        QCOMPARE(ours, theirs);
    }

    void pollWritesLinesCsvAndSummary() {
        Bench b(kPinned);
        QVERIFY(b.ok());
        const QString csv = b.path("run.csv");
        const Run r =
            b.run({"--addr", "3", "poll", "--interval", "50", "--count", "3", "--csv", csv});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 3);
        for (const QString& line : l)
            QVERIFY2(line.contains(u"  ok  1234 LX  25.3 ℃  45.6 %RH  3.2 m/S  rtt "),
                     qPrintable(line));
        // The summary goes to stderr, which leaves stdout with one line per poll and nothing else
        // to filter out. The times vary from run to run, so their format is checked and not their
        // value.
        QVERIFY2(r.err.contains(
                     QRegularExpression(R"(^sent 3, ok 3, rtt median \d+\.\d ms, p95 \d+\.\d ms$)",
                                        QRegularExpression::MultilineOption)),
                 qPrintable(r.err));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], "time,address,illuminance,temperature,humidity,wind,verdict,rtt_ms,"
                          "registers");
        // The row's leading time differs on each run, so the match begins at the comma after it.
        QVERIFY2(rows[1].contains(",3,1234,25.3,45.6,3.2,ok,"), qPrintable(rows[1]));
        QVERIFY(rows[3].endsWith(",1234 2530 4560 320"));
    }

    // Every second reply lost: the failed polls are lines and rows too, and
    // the exit code says how many failed.
    void pollWithFailuresExits4AndCountsThem() {
        // With every second reply dropped, polls 2 and 4 time out and polls 1 and 3 succeed: l[1]
        // is a failure, l[2] a success, and the totals are two and two. The tool carries on after
        // a timeout and reports it by exit code at the end.
        Bench b(kPinned + QStringList{"--drop-every", "2"});
        QVERIFY(b.ok());
        const QString csv = b.path("gaps.csv");
        const Run r = b.run({"--addr", "3", "--timeout", "150", "--json", "poll", "--interval",
                             "50", "--count", "4", "--csv", csv});
        QCOMPARE(r.code, 4);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 4);
        QCOMPARE(jsonLine(l[1])["verdict"].toString(), "timeout");
        // A failed poll keeps four places in "values", all null, so its shape equals that of a
        // good one.
        QCOMPARE(jsonLine(l[1])["values"].toArray(),
                 QJsonArray({QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()}));
        QCOMPARE(jsonLine(l[2])["verdict"].toString(), "ok");
        QVERIFY(!jsonLine(l[2])["time"].toString().isEmpty());
        QVERIFY2(r.err.contains(u"sent 4, ok 2, timeout 2"), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"2 of 4 polls failed"), qPrintable(r.err));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 5);
        // After the address come four empty channels, the verdict, then an empty rtt_ms and an
        // empty registers field: nine columns, as in a good row.
        QVERIFY2(rows[2].endsWith(",3,,,,,timeout,,"), qPrintable(rows[2]));
    }

    // Ctrl-C ends an endless poll cleanly, with the summary.
    void pollStopsOnInterrupt() {
        Bench b(kPinned);
        QVERIFY(b.ok());
        QProcess p;
        // No --count, so the poll runs until it is interrupted.
        p.start(kCli, {"--port", b.port(), "--addr", "3", "poll", "--interval", "50"});
        QByteArray out;
        // The macro evaluates its expression again and again, and each pass appends the newly
        // arrived output to out, so lines delivered in pieces still add up. Two complete lines
        // prove that the poll is under way before the signal is sent.
        QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 2, 10000);
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(5000));
        // NormalExit shows that the tool caught SIGINT and ended by itself; a process killed by
        // the signal would report CrashExit.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QRegularExpression(R"(^sent \d+, ok \d+, rtt median)",
                                                 QRegularExpression::MultilineOption)),
                 qPrintable(err));
    }

    // poll --mqtt publishes every reading; the password comes from the
    // environment and never shows.
    void pollPublishesToMqtt() {
        QTemporaryDir dir;
        MqttBroker broker(dir.path());
        QVERIFY(broker.start());
        MqttSubscriber sub(broker.port(), "bench/#");
        QTRY_VERIFY(sub.subscribed());
        Bench b(kPinned);
        QVERIFY(b.ok());
        // Starts from the full system environment and adds one variable, since an environment
        // built from nothing would also take away what the tool needs to run, such as library
        // paths.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SENSORTOOL_MQTT_PASSWORD", "s3cret-pw");
        // Goes through runCli() because this run needs its own environment; the port that Bench
        // would otherwise add is therefore given by hand.
        const Run r =
            runCli({"--port", b.port(), "--addr", "3", "poll", "--interval", "50", "--count", "2",
                    "--mqtt", broker.url(), "--mqtt-prefix", "bench", "--mqtt-user", "rig"},
                   kCli, env);
        QCOMPARE(r.code, 0);
        QTRY_COMPARE(sub.payloads("bench/3/json").size(), 2);
        QCOMPARE(sub.payloads("bench/3/temperature").last(), "25.3");
        // Looks for a part of the password, so a shortened echo would be caught as well.
        QVERIFY(!r.out.contains(u"s3cret") && !r.err.contains(u"s3cret"));

        // A URL that is not MQTT counts as a bad argument and gives exit 2. No sensor is involved.
        QCOMPARE(runCli({"poll", "--mqtt", "http://x"}).code, 2);
    }

    // Follows one parameter through write, read-back and a separate read. Writing and reading use
    // different registers: parameter 1 is written at 0A04 and read at 0004, so the read-back is a
    // second request and not the echo of the write.
    void paramSetReadsBackAndGetAgrees() {
        Bench b(kPinned + QStringList{"--log"});
        QVERIFY(b.ok());
        const Run set = b.run({"--addr", "3", "param", "set", "1", "1.5"});
        QCOMPARE(set.code, 0);
        QCOMPARE(set.out.trimmed(), "written 1.5000, read back 1.5000");
        // The window's frame for 1.5 (3A 98), then the read-back of register 4.
        QTRY_COMPARE(requestsLogged(b.sim()),
                     QStringList({"03 06 0A 04 3A 98 D9 3B", "03 03 00 04 00 01 C4 29"}));
        const Run get = b.run({"--addr", "3", "--json", "param", "get", "1"});
        QCOMPARE(get.code, 0);
        const QJsonObject o = jsonLine(get.out);
        QCOMPARE(o["address"].toInt(), 3);
        // The value is a string so that its four decimals survive; "register" is the raw number,
        // 1.5000 times 10000.
        QCOMPARE(o["value"].toString(), "1.5000");
        QCOMPARE(o["register"].toInt(), 15000);
        // A negative entry goes out as two's complement and reads back as such (outside the
        // documented interval: with --force).
        const Run neg = b.run({"--addr", "3", "param", "set", "3", "-1", "--force"});
        QCOMPARE(neg.code, 0);
        // Parameter 3 is not scaled, so -1 is 65536 - 1 = 65535. The output shows the register's
        // unsigned reading, not the minus sign that was typed.
        QCOMPARE(neg.out.trimmed(), "written 65535, read back 65535");
    }

    // Values the device does not document are refused before the line, naming the range;
    // --force writes them as the window would. The bounds themselves are written.
    void documentedRanges_data() {
        QTest::addColumn<QStringList>("set");
        // The rows take each range just outside its limits and on a limit. The text in this column
        // is what the refusal must name; an empty one marks a value that has to be written without
        // --force.
        QTest::addColumn<QString>("range"); // empty: written
        const QString coefficient = QString::fromUtf8("range scaling coefficient 0.2–5.0");
        const QString mode = QString::fromUtf8("communication mode 1–2");
        const QString interval = QString::fromUtf8("active-upload interval 1–65000");
        QTest::newRow("coefficient 0.1") << QStringList{"1", "0.1"} << coefficient;
        QTest::newRow("coefficient 5.1") << QStringList{"1", "5.1"} << coefficient;
        QTest::newRow("coefficient -1") << QStringList{"1", "-1"} << coefficient;
        QTest::newRow("mode 0") << QStringList{"2", "0"} << mode;
        QTest::newRow("mode 9") << QStringList{"2", "9"} << mode;
        QTest::newRow("interval 0") << QStringList{"3", "0"} << interval;
        QTest::newRow("interval 65001") << QStringList{"3", "65001"} << interval;
        QTest::newRow("coefficient 0.2") << QStringList{"1", "0.2"} << QString();
        QTest::newRow("coefficient 5") << QStringList{"1", "5"} << QString();
        QTest::newRow("mode 2") << QStringList{"2", "2"} << QString();
        QTest::newRow("interval 65000") << QStringList{"3", "65000"} << QString();
    }
    void documentedRanges() {
        QFETCH(QStringList, set);
        QFETCH(QString, range);
        Bench b(kPinned + QStringList{"--log"});
        QVERIFY(b.ok());
        const Run r = b.run(QStringList{"--addr", "3", "param", "set"} + set);
        // Values inside the range end here; the rest of the method deals with refusals.
        if (range.isEmpty()) {
            QVERIFY2(r.code == 0, qPrintable(r.err));
            return;
        }
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(range) && r.err.contains("--force"), qPrintable(r.err));
        // Repeats the very same entry with --force, which shows that the range alone stopped it
        // and not its format.
        const Run forced =
            b.run(QStringList{"--addr", "3", "param", "set"} + set + QStringList{"--force"});
        QVERIFY2(forced.code == 0, qPrintable(forced.err));
        // The refused run sent nothing: the write and its read-back are the forced run's.
        QTRY_COMPARE(requestsLogged(b.sim()).size(), 2);
    }

    void refusalAndSilenceGiveTheirExitCodes() {
        // Every request is answered with a Modbus exception. The device did reply, so the exit
        // code is 1 and not the 4 that stands for no valid reply.
        Bench refusing(kPinned + QStringList{"--exception-every", "1"});
        QVERIFY(refusing.ok());
        const Run set = refusing.run({"--addr", "3", "param", "set", "2", "2"});
        QCOMPARE(set.code, 1);
        QVERIFY2(set.err.contains(u"refused (exception 04 device failure)"), qPrintable(set.err));
        const Run read = refusing.run({"--addr", "3", "--json", "read"});
        QCOMPARE(read.code, 1);
        // A refused read still prints its JSON object on stdout, with the exception code in it, so
        // a script need not parse stderr.
        QCOMPARE(jsonLine(read.out)["exception_code"].toInt(), 4);
    }

    // The tool is not told the address: no --addr is given and the sensor sits at 17, so the
    // answer can come from a query that does not depend on knowing it.
    void addressGetAnswersWhateverTheAddress() {
        Bench b({"--address", "17"});
        QVERIFY(b.ok());
        const Run r = b.run({"address", "get"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), "17");
        const Run j = b.run({"--json", "address", "get"});
        QCOMPARE(jsonLine(j.out)["address"].toInt(), 17);
    }

    // Changing an address means more than an acknowledgement: the tool then asks at the new
    // address and at the old one. Success needs an answer at 5 and silence at 3, so the timeout in
    // the third line is the wanted result. The short --timeout limits how long that silence is
    // waited for.
    void addressSetIsVerified() {
        Bench b(kPinned);
        QVERIFY(b.ok());
        const Run r = b.run({"--addr", "3", "--timeout", "200", "address", "set", "5"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 4);
        QCOMPARE(l[0], "change 3 -> 5: ok");
        QVERIFY(l[1].startsWith(u"at 5: ok  1234 LX"));
        QCOMPARE(l[2], "at 3: timeout");
        QCOMPARE(l[3], "address verified: 5");
        // A separate run confirms that the sensor stays at 5 after the command has ended.
        QCOMPARE(b.run({"--addr", "5", "read"}).code, 0);
    }

    // A sensor that acknowledges the change but keeps its old address.
    void addressSetWarnsWhenTheDeviceKeepsItsAddress() {
        Bench b(kPinned + QStringList{"--keep-address"});
        QVERIFY(b.ok());
        const Run r = b.run({"--addr", "3", "--timeout", "200", "--json", "address", "set", "5"});
        // The change itself reports "ok", yet the exit code is 1: the two checks afterwards
        // decide, not the acknowledgement.
        QCOMPARE(r.code, 1);
        const QJsonObject o = jsonLine(r.out);
        QCOMPARE(o["verified"].toBool(), false);
        QCOMPARE(o["change"].toString(), "ok");
        QCOMPARE(o["at_new"].toString(), "timeout");
        QVERIFY(o["at_old"].toString().startsWith(u"ok"));
        QVERIFY2(r.err.contains(u"does not answer at its new address 5"), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"the old address 3 still answers"), qPrintable(r.err));
    }

    // Two sensors on one line: the scan finds both and no one else.
    void scanFindsExactlyTheResponders() {
        Bench b({"--address", "3", "--values", "100,20,50,1", "--also-address", "7",
                 "--also-values", "200,21,51,2"});
        QVERIFY(b.ok());
        const Run r = b.run({"--json", "scan", "--from", "1", "--to", "12"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        // Addresses 1 to 12 are asked and ten of them stay silent; silent addresses print nothing,
        // so the output is just the sensors found, in ascending order.
        QCOMPARE(l.size(), 2);
        const QJsonObject first = jsonLine(l[0]), second = jsonLine(l[1]);
        QCOMPARE(first["address"].toInt(), 3);
        QCOMPARE(first["values"].toArray(), QJsonArray({100, 20, 50, 1}));
        QCOMPARE(second["address"].toInt(), 7);
        QCOMPARE(second["values"].toArray(), QJsonArray({200, 21, 51, 2}));
        for (const QJsonObject& o : {first, second}) {
            QCOMPARE(o["baud"].toInt(), 9600);
            QVERIFY(o["warning"].isNull());
        }
        // Both answered the address query at once.
        QVERIFY2(r.err.contains(u"several sensors answer"), qPrintable(r.err));
        // Not a terminal: no progress line.
        QVERIFY(!r.err.contains(u"scan 1/"));
    }

    // The sensor's address 30 lies outside the scanned 1 to 5, so it can be found only by the
    // query that needs no address. A pseudo-terminal does not enforce a line speed, so the
    // simulator answers at both rates and gives one line for each.
    void scanAcrossRatesAndFindsByAddressQuery() {
        Bench b({"--address", "30"});
        QVERIFY(b.ok());
        const Run r = b.run({"scan", "--to", "5", "--bauds", "9600,19200"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 2);
        QVERIFY2(l[0].startsWith(u"address 30  baud 9600  ok  "), qPrintable(l[0]));
        QVERIFY(l[0].endsWith(u"(found by the address query)"));
        QVERIFY(l[1].startsWith(u"address 30  baud 19200  ok  "));
    }

    void scanWarnsWhenTwoSensorsShareAnAddress() {
        Bench b({"--address", "4", "--also-address", "4"});
        QVERIFY(b.ok());
        // Both sensors answer the request for address 4 and their replies collide. The scan lists
        // the address once, with a warning, and still exits 0 because something did answer.
        const Run r = b.run({"--json", "scan", "--from", "3", "--to", "5"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 1);
        QCOMPARE(jsonLine(l[0])["address"].toInt(), 4);
        QCOMPARE(jsonLine(l[0])["warning"].toString(),
                 "replies garbled — two sensors may share this address");
    }

    void scanOfAnEmptyRangeExits4() {
        // Dropping every reply matters here: the address query finds sensors outside the range
        // too, so a sensor at 9 that answered it would be listed.
        Bench b({"--address", "9", "--drop-every", "1"});
        QVERIFY(b.ok());
        const Run r = b.run({"scan", "--to", "3"});
        QCOMPARE(r.code, 4);
        QVERIFY(r.out.isEmpty());
    }

    // Reads everything the record holds about one sensor and checks it against the settings the
    // simulator was started with.
    void recordMatchesTheSensor() {
        Bench b({"--address", "6", "--values", "1234,25.3,45.6,3.2", "--coefficient", "12345",
                 "--interval", "30"});
        QVERIFY(b.ok());
        const QString file = b.path("sensor6.json");
        const Run r = b.run({"--addr", "6", "record", file, "--note", "hall 2, mast 3"});
        QCOMPARE(r.code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        // QJsonObject returns its keys sorted, hence the alphabetical list. The comparison covers
        // the full set, so adding or removing a top-level key of the record means changing this
        // list.
        QCOMPARE(QStringList(o.keys()),
                 QStringList({"address", "address_change_verified", "baud", "format", "history",
                              "note", "parameters", "port", "previous_address", "reading",
                              "statistics", "time", "version"}));
        QCOMPARE(o["format"].toString(), "sensortool-commissioning-record");
        QCOMPARE(o["address"].toInt(), 6);
        // No address was changed before this record, so the key is present but null.
        QVERIFY(o["previous_address"].isNull());
        QCOMPARE(o["baud"].toInt(), 9600);
        QCOMPARE(o["port"].toString(), b.port());
        QCOMPARE(o["note"].toString(), "hall 2, mast 3");
        const QJsonObject p = o["parameters"].toObject();
        QCOMPARE(p["scaling_coefficient"].toObject()["value"].toString(), "1.2345");
        // The raw register stands beside the readable value: 12345 is 1.2345 times 10000.
        QCOMPARE(p["scaling_coefficient"].toObject()["register"].toInt(), 12345);
        QCOMPARE(p["communication_mode"].toObject()["value"].toString(), "1");
        QCOMPARE(p["upload_interval"].toObject()["value"].toString(), "30");
        const QJsonObject reading = o["reading"].toObject();
        // The coefficient scales the illuminance: 1234 × 1.2345.
        QCOMPARE(reading["channels"].toObject()["illuminance"].toString(), "1523");
        QCOMPARE(reading["channels"].toObject()["temperature"].toString(), "25.3");
        QCOMPARE(reading["channels"].toObject()["wind"].toString(), "3.2");
        QCOMPARE(reading["verdict"].toString(), "ok");
        const QJsonObject s = o["statistics"].toObject();
        // All requests made for the record are counted, and each of them succeeded, so "ok" equals
        // "requests".
        QCOMPARE(s["requests"].toInt(), 4);
        QCOMPARE(s["ok"].toInt(), 4);
        QCOMPARE(s["failures"].toObject()["timeout"].toInt(), 0);
        QVERIFY(s["rtt_median_ms"].isDouble());
        // The 95th percentile can never lie below the median; the times themselves vary and are
        // not compared.
        QVERIFY(s["rtt_p95_ms"].toDouble() >= s["rtt_median_ms"].toDouble());
    }

    void silentLineExits4WithinTheTimeout() {
        Bench b({"--drop-every", "1"});
        QVERIFY(b.ok());
        constexpr int kTimeoutMs = 1000;
        QElapsedTimer clock;
        // Started after the simulator is up, so the clock covers just the tool's own run, its
        // start and exit included.
        clock.start();
        const Run r = b.run({"--timeout", QString::number(kTimeoutMs), "read"});
        const qint64 took = clock.elapsed();
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains(u"no valid reply (timeout)"), qPrintable(r.err));
        // The run must last the full timeout and at most a tenth longer: 1000 to 1100 ms. A second
        // attempt after the first timeout would take about 2000 ms and fail here.
        QVERIFY2(took >= kTimeoutMs && took <= kTimeoutMs * 11 / 10,
                 qPrintable(QString::number(took)));
    }

    // A port that cannot be opened has its own exit code, 3, apart from a sensor that does not
    // answer, which gives 4.
    void missingPortExits3WithTheReason() {
        const Run r = runCli({"--port", "/dev/no-such-adapter", "read"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(u"cannot open /dev/no-such-adapter: no such device"),
                 qPrintable(r.err));
    }

    // COMn maps through ports/ beside the program, and comm.set gives the
    // default port and rate, as in the window.
    void comNamesAndCommSetAsInTheWindow() {
        QTemporaryDir dir;
        const QString program = dir.filePath("sensortool-cli");
        // The tool looks for ports/ and comm.set beside its own program file, so a copy in a
        // temporary folder gets its own set and the build folder stays untouched.
        QVERIFY(QFile::copy(kCli, program));
        // The 2 makes the simulator appear as COM2. Its illuminance of 7 serves as the mark that
        // the name led to this sensor.
        SimProcess sim(dir.path(), 2, {"--address", "1", "--values", "7,1,2,3"});
        QVERIFY(sim.isRunning());
        const Run byName = runCli({"--port", "COM2", "--json", "read"}, program);
        QCOMPARE(byName.code, 0);
        QCOMPARE(jsonLine(byName.out)["registers"].toArray().first().toInt(), 7);
        // COM3 has no entry in ports/: it stands for no device.
        const Run none = runCli({"--port", "COM3", "read"}, program);
        QCOMPARE(none.code, 3);
        QVERIFY2(none.err.contains(u"no entry in ports/"), qPrintable(none.err));

        QFile set(dir.filePath("comm.set"));
        QVERIFY(set.open(QIODevice::WriteOnly));
        // Same form as the window's file: port number, then rate. The next run names neither, so
        // both must come from here.
        set.write("2,19200\r\n");
        set.close();
        // Uses record because its file states the port and the rate that were in effect.
        const Run fromFile = runCli({"--json", "record", dir.filePath("r.json")}, program);
        QCOMPARE(fromFile.code, 0);
        QFile rec(dir.filePath("r.json"));
        QVERIFY(rec.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(rec.readAll()).object();
        // The record keeps the COM name as configured, not the device behind it.
        QCOMPARE(o["port"].toString(), "COM2");
        QCOMPARE(o["baud"].toInt(), 19200);
    }

    // The port list: an entry that opens, a link to a missing device, and no entry.
    void portsSaysWhatEachEntryStandsFor() {
        QTemporaryDir dir;
        const QString program = dir.filePath("sensortool-cli");
        QVERIFY(QFile::copy(kCli, program));
        SimProcess sim(dir.path(), 1, {});
        QVERIFY(sim.isRunning());
        // Placed after the simulator is running: ports/ has to exist by then, and this test does
        // not create it itself.
        QVERIFY(QFile::link("/dev/no-such-adapter", dir.filePath("ports/COM2")));
        const Run r = runCli({"--json", "ports"}, program);
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        // One line for each COM name, 16 in all, whether or not it has an entry. The size is
        // checked before the lines are indexed.
        QCOMPARE(l.size(), 16);
        const QJsonObject com1 = jsonLine(l[0]), com2 = jsonLine(l[1]), com3 = jsonLine(l[2]);
        QCOMPARE(com1["port"].toString(), "COM1");
        // The device is given as the path of the entry in ports/, not as the target the link
        // points to.
        QCOMPARE(com1["device"].toString(), dir.filePath("ports/COM1"));
        QCOMPARE(com1["opens"].toBool(), true);
        QCOMPARE(com2["opens"].toBool(), false);
        QVERIFY2(com2["reason"].toString().contains(u"no such device"), qPrintable(l[1]));
        QVERIFY(com3["device"].isNull());
        QVERIFY(com3["reason"].toString().contains(u"no entry in ports/"));
    }

    void trafficLogHasTheExchange() {
        Bench b(kPinned);
        QVERIFY(b.ok());
        const QString log = b.path("traffic.log");
        QCOMPARE(b.run({"--addr", "3", "--traffic-log", log, "read"}).code, 0);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList l = lines(QString::fromUtf8(f.readAll()));
        QCOMPARE(l.size(), 2);
        // The fields are separated by tabs. Fields 1 to 3 are direction, bytes and verdict; a sent
        // frame has no verdict and shows "-". The field before them is not compared.
        QCOMPARE(l[0].section(u'\t', 1, 3), "TX\t03 03 00 00 00 04 45 EB\t-");
        QCOMPARE(l[1].section(u'\t', 1, 1), "RX");
        QCOMPARE(l[1].section(u'\t', 3, 3), "ok");
    }

    // The tool has to run on machines without a desktop, so neither GUI library may be loaded, not
    // even through another library; ldd lists the indirect ones too.
    void linksNoQtGuiOrWidgets() {
        QProcess ldd;
        ldd.start("ldd", {kCli});
        QVERIFY(ldd.waitForFinished(10000));
        const QString libs = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        // Finding the two expected libraries first proves that ldd produced a real list; on empty
        // output the check for absent ones would pass by itself.
        QVERIFY(libs.contains(u"libQt6Core"));
        QVERIFY(libs.contains(u"libQt6SerialPort"));
        QVERIFY2(!libs.contains(u"libQt6Gui") && !libs.contains(u"libQt6Widgets"),
                 qPrintable(libs));
    }
};

// Sets up a core application without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
