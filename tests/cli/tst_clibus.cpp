// SPDX-License-Identifier: GPL-3.0-or-later
// sensortool-cli on a bus of several stations: lists of stations, the poll
// that takes them in turn and its summary per station, read of a list, and
// listen, which takes the active uploads without sending. Against sensorsim's
// bus of stations, and against frames the test writes on a pty itself; the
// simulator's bus and its held baud rate are checked with mbpoll as well.
#include "clirun.h"
#include "hexbytes.h"
#include "mqttbroker.h"
#include "ptypair.h"
#include "schemacheck.h"

#include "core/exchange.h"
#include "core/frames.h"

#include <cmath>
#include <csignal>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// The checks below match messages word for word, so the language is pinned in front of the tool's
// other arguments. Without it they would hold only where English happened to be the language in
// use.
const QStringList kEnglish = {"--lang", "en"};

// The summary lines of the stations, in the order they came.
QStringList stationLines(const QString& err) {
    // The filter is the prefix "addr " at the very start of a line. Other text on standard error,
    // such as the note on a raised interval or the closing failure line, starts differently and is
    // passed over.
    QStringList found;
    for (const QString& l : lines(err))
        if (l.startsWith(u"addr "))
            found << l;
    return found;
}

// The station of each reading a JSON run wrote, in order.
QList<int> addressesOf(const QString& out) {
    // A line without an "address" field gives 0 here, so it shows up as a wrong entry in the
    // comparison and does not shorten the list.
    QList<int> addresses;
    for (const QString& l : lines(out))
        addresses << jsonLine(l)["address"].toInt();
    return addresses;
}

// True once process `pid` holds the device behind `path` open.
bool holdsOpen(qint64 pid, const QString& path) {
    // The path may be a symbolic link, as in the pty test, while the entries under /proc name the
    // device itself. Both sides must be the resolved path to compare equal.
    const QString device = QFileInfo(path).canonicalFilePath();
    // Linux lists a process's open descriptors here as links to what they refer to. If the process
    // has gone the list is empty and the answer is false, so a caller can simply ask again until
    // it turns true.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // QDir::System is needed because a pty is a character device, which QDir::Files alone does not
    // list.
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == device)
            return true;
    return false;
}

// The registers mbpoll printed ("[1]: 200"), in order.
QStringList mbpollRegisters(const QString& out) {
    // An empty list means mbpoll printed no register at all, which the tests take as no usable
    // reply.
    QStringList registers;
    // MultilineOption lets ^ match at each line start, so register lines are found among the rest
    // of what mbpoll prints. Being static, the pattern is compiled once.
    static const QRegularExpression re(R"(^\[\d+\]:\s+(-?\d+))",
                                       QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(out); it.hasNext();)
        registers << it.next().captured(1);
    return registers;
}

// Runs mbpoll as a second, independent Modbus master for a single poll (-1) with half a second to
// wait for a reply. Parity is named because mbpoll takes even parity when told nothing. The caller
// adds station, rate and registers; the device goes last, as a positional argument.
Run mbpoll(const QString& device, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("mbpoll"),
            QStringList{"-m", "rtu", "-P", "none", "-1", "-o", "0.5"} + args + QStringList{device});
    return finish(p);
}

// One stretch of bytes the test writes at once, and how many frames the tool
// is to report for it (a line on standard output or standard error each).
struct Burst {
    // Written in one call, so several frames joined here reach the tool with no silence between
    // them.
    QByteArray bytes;
    int reports = 1;
};

// An upload is laid out like the reply to a read of three registers: station, function 03, byte
// count 06, six data bytes and the checksum, 11 bytes in all. Its data is what
// listenJudgesEachFrame expects as 812, 25.34 and 50.
const QByteArray kUpload1 = hexBytes("01 03 06 03 2C 09 E6 13 88 5F BD");
const QByteArray kUpload7 = hexBytes("07 03 06 00 00 FB E6 FF FF DB B6");
// The first upload with its last byte changed from BD to BE: length and layout still fit, so only
// the checksum can be blamed.
const QByteArray kBadCrc = hexBytes("01 03 06 03 2C 09 E6 13 88 5F BE");
// The first 7 of the upload's 11 bytes. It is cut inside the data, so the tool must report its
// length and not its checksum.
const QByteArray kShort = hexBytes("01 03 06 03 2C 09 E6");

} // namespace

// QTest::addColumn and QFETCH carry values through QVariant, which needs the type declared to the
// meta-type system. The macro has to stand at global scope, outside the unnamed namespace that
// holds Burst.
Q_DECLARE_METATYPE(QList<Burst>)

class TestCliBus : public QObject {
    Q_OBJECT
private slots:
    // The least time of a round: request, reply and the quiet time that closes
    // it (3.5 characters, no less than 10 ms), worked out by hand per row.
    void roundTime_data() {
        // A read request is 8 characters and a reply 5 + 2 per register, so 13 for four registers.
        // One round at 9600 is then 21 x 1041.67 = 21875 us, plus 10000 us of quiet time, 31875 us
        // in all.
        QTest::addColumn<int>("stations");
        QTest::addColumn<int>("baud"); // 0: over TCP, no character time
        QTest::addColumn<int>("registers");
        QTest::addColumn<double>("expectedUs");
        // 9600: a character is 1041.67 us; 8 + 13 characters and the 10 ms floor.
        QTest::newRow("one at 9600") << 1 << 9600 << 4 << 31875.0;
        // Stations add up with nothing shared between them: 3 x 31875 = 95625 us. The poll test
        // below meets the same figure rounded up, as 96 ms.
        QTest::newRow("three at 9600") << 3 << 9600 << 4 << 95625.0;
        // Seven registers: a reply of 19 characters.
        QTest::newRow("seven registers") << 1 << 9600 << 7 << 38125.0;
        // 4800: 3.5 characters are 7.3 ms, under the floor still.
        QTest::newRow("two at 4800") << 2 << 4800 << 4 << 107500.0;
        // With no character time the bytes cost nothing and only the quiet time of each station is
        // left, 3 x 10000 us.
        QTest::newRow("over TCP") << 3 << 0 << 4 << 30000.0;
    }
    void roundTime() {
        QFETCH(int, stations);
        QFETCH(int, baud);
        QFETCH(int, registers);
        QFETCH(double, expectedUs);
        // One read request per station, built by hand as station, function, start and register
        // count. The last two bytes, where the checksum goes, stay zero because the expected times
        // follow from frame lengths alone.
        QList<core::Frame> requests;
        for (int s = 1; s <= stations; ++s)
            requests << core::Frame{static_cast<std::uint8_t>(s),         0x03, 0, 0, 0,
                                    static_cast<std::uint8_t>(registers), 0,    0};
        // A default-constructed CharacterTime stands for a link without character timing, which
        // the data rows write as baud 0.
        const core::CharacterTime ch = baud ? core::characterTimeAt(baud) : core::CharacterTime();
        // A character at 9600 is not a whole number of microseconds, so one microsecond either way
        // is allowed for rounding.
        QVERIFY(std::abs(double(core::pollRoundUs(requests, ch)) - expectedUs) <= 1.0);
    }

    // Each round takes the stations in the order given, on the line as in the
    // output, one reading each; an interval shorter than a round is raised once.
    void pollTakesTheStationsInTurn() {
        // The simulator holds the stations as 1, 7, 12 while the poll asks for 12, 1, 7. An order
        // that was sorted, or taken from the simulator, would therefore fail.
        Bench b({"--stations", "1,7,12", "--log"});
        QVERIFY(b.ok());
        const Run r = b.run(kEnglish + QStringList{"--json", "--addr", "12,1,7", "poll", "--count",
                                                   "3", "--interval", "50"});
        QCOMPARE(r.code, 0);
        QCOMPARE(addressesOf(r.out), (QList<int>{12, 1, 7, 12, 1, 7, 12, 1, 7}));
        for (const QString& l : lines(r.out))
            QCOMPARE(jsonLine(l)["verdict"].toString(), "ok");
        // The simulator is a process of its own, and its log may reach the test after the tool has
        // ended, so the count is waited for before the entries are compared.
        QTRY_COMPARE(requestsLogged(b.sim()).size(), 9);
        QStringList stations;
        for (const QString& request : requestsLogged(b.sim()))
            stations << request.left(2);
        // The log is in hex, so station 12 reads 0C. Together with the check of the output this
        // shows that requests and readings went in the same order.
        QCOMPARE(stations, (QStringList{"0C", "01", "07", "0C", "01", "07", "0C", "01", "07"}));
        // Three reads at 9600 need 96 ms on the line: said once, and kept to.
        QCOMPARE(r.err.count(u"a round of 3 stations takes at least 96 ms on the line; the "
                             u"interval is 96 ms, not 50"),
                 1);

        // A round that fits in the interval says nothing of it; text lines name the station.
        const Run t = b.run(
            kEnglish + QStringList{"--addr", "7,1", "poll", "--count", "1", "--interval", "500"});
        QCOMPARE(t.code, 0);
        // Two stations at 9600 need about 64 ms, well inside 500 ms, so no note on the interval
        // may appear.
        QVERIFY2(!t.err.contains(u"a round of"), qPrintable(t.err));
        const QStringList l = lines(t.out);
        QCOMPARE(l.size(), 2);
        QVERIFY2(QRegularExpression(R"(^\S+  addr 7  ok  \d+ LX  .*  rtt \d+\.\d ms$)")
                     .match(l[0])
                     .hasMatch(),
                 qPrintable(l[0]));
        QVERIFY2(l[1].contains(u"  addr 1  ok  "), qPrintable(l[1]));
    }

    // The summary counts each station's polls by how they ended.
    void pollSummaryPerStation_data() {
        // The simulator holds stations 1, 7 and 12 in each row, so 20 is the one that stays
        // silent. Faults are written station=n, meaning every nth reply of that station, and n = 1
        // spoils them all.
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("stations");
        QTest::addColumn<QStringList>("summary");   // without the round trip
        QTest::addColumn<QList<bool>>("roundTrip"); // each line has one
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("failure");

        QTest::newRow("every station answers")
            << QStringList{} << "1,7,12"
            << QStringList{"addr 1: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0",
                           "addr 7: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0",
                           "addr 12: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, "
                           "other 0, not sent 0"}
            << QList<bool>{true, true, true} << 0 << QString();
        // A station that never replied has no round trip to take a median of, so its summary line
        // ends after the counts. One failing station is enough for exit status 4.
        QTest::newRow("a silent station")
            << QStringList{} << "1,20"
            << QStringList{"addr 1: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0",
                           "addr 20: polls 3, ok 0, timeout 3, crc 0, exception 0, gateway 0, "
                           "other 0, not sent 0"}
            << QList<bool>{true, false} << 4 << "3 of 6 polls failed, at stations 20";
        // A reply with a bad checksum still came back after a measurable time, so the round trip
        // is given although no poll was ok.
        QTest::newRow("bad checksums at one station")
            << QStringList{"--bad-crc-every", "7=1"} << "1,7"
            << QStringList{"addr 1: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0",
                           "addr 7: polls 3, ok 0, timeout 0, crc 3, exception 0, gateway 0, other "
                           "0, not sent 0"}
            << QList<bool>{true, true} << 4 << "3 of 6 polls failed, at stations 7";
        QTest::newRow("exceptions at one station")
            << QStringList{"--exception-every", "12=1"} << "12,1"
            << QStringList{"addr 12: polls 3, ok 0, timeout 0, crc 0, exception 3, gateway 0, "
                           "other 0, not sent 0",
                           "addr 1: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0"}
            << QList<bool>{true, true} << 4 << "3 of 6 polls failed, at stations 12";
        // With every second reply dropped, three polls lose just the second: ok 2, timeout 1. The
        // two replies that came are enough for a round trip.
        QTest::newRow("every second reply dropped")
            << QStringList{"--drop-every", "7=2"} << "7,1"
            << QStringList{"addr 7: polls 3, ok 2, timeout 1, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0",
                           "addr 1: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0"}
            << QList<bool>{true, true} << 4 << "1 of 6 polls failed, at stations 7";
        // A short reply has no column of its own. This row pins it to "other", so that it is not
        // counted as a checksum error or a timeout.
        QTest::newRow("short replies count as other")
            << QStringList{"--short-every", "1=1"} << "1,7"
            << QStringList{"addr 1: polls 3, ok 0, timeout 0, crc 0, exception 0, gateway 0, other "
                           "3, not sent 0",
                           "addr 7: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0"}
            << QList<bool>{true, true} << 4 << "3 of 6 polls failed, at stations 1";
        // Four stations polled three times make 12 polls, and three stations failing all of theirs
        // make 9. The failure line names those stations in the order polled and leaves out station
        // 1.
        QTest::newRow("every fault at once")
            << QStringList{"--bad-crc-every", "7=1", "--exception-every", "12=1"} << "1,7,12,20"
            << QStringList{"addr 1: polls 3, ok 3, timeout 0, crc 0, exception 0, gateway 0, other "
                           "0, not sent 0",
                           "addr 7: polls 3, ok 0, timeout 0, crc 3, exception 0, gateway 0, other "
                           "0, not sent 0",
                           "addr 12: polls 3, ok 0, timeout 0, crc 0, exception 3, gateway 0, "
                           "other 0, not sent 0",
                           "addr 20: polls 3, ok 0, timeout 3, crc 0, exception 0, gateway 0, "
                           "other 0, not sent 0"}
            << QList<bool>{true, true, true, false} << 4
            << "9 of 12 polls failed, at stations 7, 12, 20";
    }
    void pollSummaryPerStation() {
        QFETCH(QStringList, faults);
        QFETCH(QString, stations);
        QFETCH(QStringList, summary);
        QFETCH(QList<bool>, roundTrip);
        QFETCH(int, code);
        QFETCH(QString, failure);
        Bench b(QStringList{"--stations", "1,7,12"} + faults);
        QVERIFY(b.ok());
        // The short timeout keeps the rows with silent polls quick, since each of those waits it
        // out in full.
        const Run r = b.run(kEnglish + QStringList{"--timeout", "200", "--addr", stations, "poll",
                                                   "--count", "3", "--interval", "50"});
        QCOMPARE(r.code, code);
        const QStringList got = stationLines(r.err);
        QCOMPARE(got.size(), summary.size());
        static const QRegularExpression rtt(R"(^, rtt median \d+\.\d ms, p95 \d+\.\d ms$)");
        // Each line is checked in two parts: the counts exactly, then whatever follows them. The
        // rest must be the round trip and nothing more, or empty where the row expects none, so a
        // stray figure for a silent station fails too.
        for (qsizetype i = 0; i < got.size(); ++i) {
            QVERIFY2(got[i].startsWith(summary[i]), qPrintable(got[i]));
            const QString rest = got[i].mid(summary[i].size());
            QVERIFY2(roundTrip[i] ? rtt.match(rest).hasMatch() : rest.isEmpty(),
                     qPrintable(got[i]));
        }
        // Failed polls are written to standard output as well, so there are three lines per
        // station whatever the faults.
        QCOMPARE(lines(r.out).size(), 3 * summary.size());
        if (failure.isEmpty())
            QVERIFY2(!r.err.contains(u"failed"), qPrintable(r.err));
        else
            QVERIFY2(r.err.contains(QStringLiteral("sensortool-cli: ") + failure),
                     qPrintable(r.err));
    }

    // Ctrl-C in the middle of a round: the summary still has a line per
    // station, counting the readings each one had, and the status says
    // whether any failed.
    void interruptedPollSummarisesEachStation_data() {
        // The status depends on the readings up to the signal. Station 20 is second in its list,
        // so its first timeout falls in the first round, before the signal can be sent, and 4 is
        // certain.
        QTest::addColumn<QString>("stations");
        QTest::addColumn<int>("code");
        QTest::newRow("every station answers") << "1,7,12" << 0;
        QTest::newRow("one silent") << "1,20,7" << 4;
    }
    void interruptedPollSummarisesEachStation() {
        QFETCH(QString, stations);
        QFETCH(int, code);
        Bench b({"--stations", "1,7,12"});
        QVERIFY(b.ok());
        QProcess p;
        // No --count is given, so the poll would go on without end and only the signal stops it.
        b.start(p, kEnglish + QStringList{"--json", "--timeout", "100", "--addr", stations, "poll",
                                          "--interval", "50"});
        // Past the first round, wherever in a round the signal lands.
        QString out;
        // Reading drains the pipe, so each try appends to what came before. Five lines with three
        // stations means the first round is done and the second under way, so stations may have
        // had different numbers of polls.
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += QString::fromUtf8(p.readAllStandardOutput()), lines(out).size() >= 5), 10000);
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        // This holds only what was printed after the last read above, so it is added to the
        // earlier output before the readings are counted.
        const Run r = finish(p, 10000);
        QVERIFY(r.finished);
        QCOMPARE(r.code, code);
        out += r.out;
        // Counted from the output itself, because where the signal lands is not known beforehand.
        // The summary must agree with these counts even when the last round was cut short.
        QMap<int, int> read; // readings per station on standard output
        for (int a : addressesOf(out))
            ++read[a];
        const QStringList summary = stationLines(r.err);
        const QStringList named = stations.split(u',');
        QCOMPARE(summary.size(), named.size());
        static const QRegularExpression polls(R"(^addr (\d+): polls (\d+), )");
        for (qsizetype i = 0; i < summary.size(); ++i) {
            const auto m = polls.match(summary[i]);
            QVERIFY2(m.hasMatch(), qPrintable(summary[i]));
            QCOMPARE(m.captured(1), named[i]);
            // A station missing from the map counts as 0 readings, so the comparison holds for it
            // as well.
            QCOMPARE(m.captured(2).toInt(), read.value(named[i].toInt()));
        }
    }

    // One station keeps its output: no station in the line, no summary per station.
    void pollOfOneStationUnchanged() {
        Bench b({"--stations", "1,7,12"});
        QVERIFY(b.ok());
        const Run r = b.run(kEnglish +
                            QStringList{"--addr", "7", "poll", "--count", "2", "--interval", "50"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        // The pattern goes straight from the time to the verdict, so an "addr 7" in between would
        // fail it.
        QCOMPARE(l.size(), 2);
        for (const QString& line : l)
            QVERIFY2(QRegularExpression(R"(^\S+  ok  \d+ LX  .*  rtt \d+\.\d ms$)")
                         .match(line)
                         .hasMatch(),
                     qPrintable(line));
        QVERIFY(stationLines(r.err).isEmpty());
        // The summary has to be the first thing on standard error. A round of one station takes
        // about 32 ms, under the 50 ms asked for, so no note on the interval comes before it.
        QVERIFY2(r.err.startsWith(u"sent 2, ok 2, rtt median "), qPrintable(r.err));
    }

    // --function, --start and --length shape every request of read and poll,
    // of one station or of each of a list.
    void readFieldsReachEveryRequest_data() {
        // The count is in rounds, not requests: two rounds over two stations give the four
        // requests of the last row.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("stations"); // of the requests, in order
        const QStringList poll{"poll", "--count", "2", "--interval", "50"};
        QTest::newRow("read") << QStringList{"--addr", "7", "read"} << QStringList{"07"};
        QTest::newRow("read of a list")
            << QStringList{"--addr", "12,1", "read"} << QStringList{"0C", "01"};
        QTest::newRow("poll") << QStringList{"--addr", "7"} + poll << QStringList{"07", "07"};
        QTest::newRow("poll of a list")
            << QStringList{"--addr", "1,7"} + poll << QStringList{"01", "07", "01", "07"};
    }
    void readFieldsReachEveryRequest() {
        QFETCH(QStringList, command);
        QFETCH(QStringList, stations);
        Bench b({"--stations", "1,7,12", "--log"});
        QVERIFY(b.ok());
        // The read fields come after the command and its own options. None of the values is one
        // the other tests rely on: function 4, a start of 1 and two registers.
        const Run r = b.run(kEnglish + QStringList{"--json"} + command +
                            QStringList{"--function", "4", "--start", "1", "--length", "2"});
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).size(), stations.size());
        for (const QString& l : lines(r.out)) {
            QCOMPARE(jsonLine(l)["verdict"].toString(), "ok");
            QCOMPARE(jsonLine(l)["registers"].toArray().size(), 2);
        }
        QTRY_COMPARE(requestsLogged(b.sim()).size(), stations.size());
        QStringList sent;
        // Seventeen characters are six bytes in hex with five spaces between: station, function,
        // start and length. The checksum after them differs per station and is left out.
        for (const QString& request : requestsLogged(b.sim()))
            sent << request.left(17);
        QStringList expected;
        for (const QString& station : stations)
            expected << station + QStringLiteral(" 04 00 01 00 02");
        QCOMPARE(sent, expected);
    }

    // read with a list reads each station once; any failure, a refusal too, is 4.
    void readOfAList_data() {
        // The range 1-2 stands for stations 1 and 2, and 2 is not on the bus. That row therefore
        // has a timeout and a refusal side by side, and both stations must be named in the
        // failure.
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("stations");
        QTest::addColumn<QStringList>("verdicts");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("failure");
        QTest::newRow("all answer")
            << QStringList{} << "12,1,7" << QStringList{"ok", "ok", "ok"} << 0 << QString();
        QTest::newRow("one silent")
            << QStringList{} << "1,20,7" << QStringList{"ok", "timeout", "ok"} << 4
            << "read failed at stations 20";
        QTest::newRow("one refuses")
            << QStringList{"--exception-every", "7=1"} << "1-2,7"
            << QStringList{"ok", "timeout", "exception"} << 4 << "read failed at stations 2, 7";
    }
    void readOfAList() {
        QFETCH(QStringList, faults);
        QFETCH(QString, stations);
        QFETCH(QStringList, verdicts);
        QFETCH(int, code);
        QFETCH(QString, failure);
        Bench b(QStringList{"--stations", "1,7,12"} + faults);
        QVERIFY(b.ok());
        // Expands the list as the tool should, so "1-2,7" gives 1, 2, 7. Entries keep the order
        // written, and both ends of a range are included.
        const QList<int> expected = [&] {
            QList<int> a;
            for (const QString& s : stations.split(u','))
                if (s.contains(u'-'))
                    for (int n = s.section(u'-', 0, 0).toInt(); n <= s.section(u'-', 1).toInt();
                         ++n)
                        a << n;
                else
                    a << s.toInt();
            return a;
        }();
        // The same list is read twice, as JSON and as text. The faults apply to every reply of a
        // station, so the second run meets the same ones as the first.
        const Run j =
            b.run(kEnglish + QStringList{"--timeout", "200", "--json", "--addr", stations, "read"});
        QCOMPARE(j.code, code);
        QCOMPARE(addressesOf(j.out), expected);
        QStringList got;
        for (const QString& l : lines(j.out))
            got << jsonLine(l)["verdict"].toString();
        QCOMPARE(got, verdicts);
        QVERIFY(schemaFaults(j.out.toUtf8()).isEmpty());

        const Run t = b.run(kEnglish + QStringList{"--timeout", "200", "--addr", stations, "read"});
        QCOMPARE(t.code, code);
        // A failed station still gets its line, in its place in the list, with the verdict where
        // "ok" would stand.
        const QStringList l = lines(t.out);
        QCOMPARE(l.size(), expected.size());
        for (qsizetype i = 0; i < l.size(); ++i)
            QVERIFY2(
                l[i].contains(QStringLiteral("  addr %1  %2").arg(expected[i]).arg(verdicts[i])),
                qPrintable(l[i]));
        if (failure.isEmpty())
            QVERIFY(t.err.isEmpty());
        else
            QVERIFY2(t.err.contains(QStringLiteral("sensortool-cli: ") + failure),
                     qPrintable(t.err));
    }

    // listen against frames written on the far end of a pty: each burst goes
    // out once the tool has told the one before, so a silence parts them.
    void listenJudgesEachFrame_data() {
        // Rows with a --count end by themselves once enough uploads are accepted, and the others
        // are ended by a signal. Frames left out by --addr are counted as filtered and do not
        // bring the run nearer its count.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<Burst>>("bursts");
        QTest::addColumn<int>("readings");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("told"); // on standard error

        QTest::newRow("good uploads to the count")
            << QStringList{"listen", "--count", "2"} << QList<Burst>{{kUpload1}, {kUpload7}} << 2
            << "uploads 2, length 0, crc 0, form 0, filtered 0" << 0 << QStringList{};
        // Both frames come in one write of 22 bytes, so silence cannot part them. The tool has to
        // find the boundary inside the stretch and report two readings.
        QTest::newRow("two uploads without a gap")
            << QStringList{"listen", "--count", "2"} << QList<Burst>{{kUpload1 + kUpload7, 2}} << 2
            << "uploads 2, length 0, crc 0, form 0, filtered 0" << 0 << QStringList{};
        // Five frames give two readings: the count is reached only by the last one, after a bad
        // checksum, another station and a short frame. The status is 4 for the two broken frames
        // although the count was met; the good row above ends with 0.
        QTest::newRow("bad checksum, short frame, another station")
            << QStringList{"--addr", "1", "listen", "--count", "2"}
            << QList<Burst>{{kUpload1}, {kBadCrc}, {kUpload7}, {kShort}, {kUpload1}} << 2
            << "uploads 2, length 1, crc 1, form 0, filtered 1" << 4
            << QStringList{"sensortool-cli: no upload (crc): 01 03 06 03 2C 09 E6 13 88 5F BE",
                           "sensortool-cli: no upload (length): 01 03 06 03 2C 09 E6",
                           "upload from station 7 left out: not in --addr",
                           "sensortool-cli: 2 frames heard were no upload"};
        // This is a reply with byte count 08, four registers, as a query of another master would
        // bring. An upload carries three, so it is reported by its length, and the real upload
        // after it is still heard.
        QTest::newRow("a read reply is no upload")
            << QStringList{"listen", "--count", "1"}
            << QList<Burst>{{hexBytes("01 03 08 03 2C 09 E6 13 88 00 64 B4 0A")}, {kUpload1}} << 1
            << "uploads 1, length 1, crc 0, form 0, filtered 0" << 4
            << QStringList{"sensortool-cli: no upload (length): 01 03 08"};
        // Both frames are sound but from other stations, so nothing is wrong on the line and the
        // run still fails, because the station asked for was not heard.
        QTest::newRow("only other stations, ended by a signal")
            << QStringList{"--addr", "12", "listen"} << QList<Burst>{{kUpload1}, {kUpload7}} << 0
            << "uploads 0, length 0, crc 0, form 0, filtered 2" << 4
            << QStringList{"sensortool-cli: no upload heard from station 12"};
        QTest::newRow("nothing but noise, ended by a signal")
            << QStringList{"listen"} << QList<Burst>{{kBadCrc}} << 0
            << "uploads 0, length 0, crc 1, form 0, filtered 0" << 4
            << QStringList{"sensortool-cli: no upload heard"};
    }
    void listenJudgesEachFrame() {
        QFETCH(QStringList, args);
        QFETCH(QList<Burst>, bursts);
        QFETCH(int, readings);
        QFETCH(QString, summary);
        QFETCH(int, code);
        QFETCH(QStringList, told);

        PtyPair pty;
        QVERIFY(pty.isValid());
        QTemporaryDir dir;
        const QString link = dir.filePath("line");
        // The tool is given a link to the pty's far end; holdsOpen resolves it to the device.
        QVERIFY(QFile::link(pty.slavePath(), link));
        QProcess p;
        p.start(kCli, kEnglish + QStringList{"--json", "--port", link} + args);
        QVERIFY(p.waitForStarted());
        // Nothing is written until the tool has the device open. A first burst sent during its
        // start could come before it listens, and the counts below would never be met.
        QTRY_VERIFY(holdsOpen(p.processId(), link));

        QString out, err;
        // Collects what both streams have brought and counts the frames told so far: a line on
        // standard output, or one on standard error for a rejected or left-out frame. It counts
        // the whole text anew each time, so it can be called repeatedly. The closing lines match
        // neither pattern and do not disturb the count.
        const auto reports = [&] {
            out += QString::fromUtf8(p.readAllStandardOutput());
            err += QString::fromUtf8(p.readAllStandardError());
            int n = static_cast<int>(lines(out).size());
            for (const QString& l : lines(err))
                n += l.contains(u"no upload (") || l.contains(u" left out: ");
            return n;
        };
        int expected = 0;
        for (const Burst& burst : bursts) {
            pty.write(burst.bytes);
            expected += burst.reports;
            // Waiting for the report of one burst before writing the next keeps the frames apart.
            // Sent at once they could run together and be judged as one.
            QTRY_COMPARE(reports(), expected);
        }
        // Without a reading there is no count to reach, so the run has to be stopped from outside.
        if (readings == 0 || lines(out).size() < readings)
            ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        // The run may have ended by itself already, at the count.
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(10000));
        // A process killed by an unhandled signal would show as CrashExit. NormalExit shows that
        // the tool took SIGTERM itself and closed down with its summary and status.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Called for its side effect: it fetches what the tool wrote while ending, the summary
        // above all, before out and err are checked.
        reports();
        QCOMPARE(p.exitCode(), code);
        const QStringList got = lines(out);
        QCOMPARE(got.size(), readings);
        QVERIFY(schemaFaults(out.toUtf8()).isEmpty());
        for (const QString& l : got) {
            const QJsonObject o = jsonLine(l);
            // No request was sent, so there is nothing to time a round trip from. In the same way
            // the fourth value is null, because an upload carries three registers.
            QVERIFY(o["rtt_ms"].isNull());
            QCOMPARE(o["values"].toArray().size(), 4);
            QVERIFY(o["values"].toArray()[3].isNull());
            QCOMPARE(o["registers"].toArray().size(), 3);
        }
        if (readings > 0) {
            const QJsonObject first = jsonLine(got.first());
            QCOMPARE(first["address"].toInt(), 1);
            // The registers 03 2C, 09 E6 and 13 88 are 812, 2534 and 5000. The last two are in
            // hundredths, which gives 25.34 and 50.
            QCOMPARE(first["values"].toArray(), QJsonArray({812, 25.34, 50, QJsonValue()}));
        }
        QVERIFY2(lines(err).contains(summary), qPrintable(err));
        for (const QString& t : told)
            QVERIFY2(err.contains(t), qPrintable(err));
        // Nothing went out on the line.
        QCOMPARE(pty.read(0, 0), QByteArray());
    }

    // sensorsim in mode 2 uploads on its own: listen hears its first station
    // and sends nothing; its values come out as a query gives them.
    void listenToTheSimulator() {
        // The fourth value given to the simulator, 2, must not turn up in the readings, since
        // uploads leave that register out. The log is on so that the test can show that no request
        // came in.
        Bench b({"--stations", "1,7", "--mode", "2", "--interval", "1", "--values",
                 "1=321,-4.25,61.5,2", "--log"});
        QVERIFY(b.ok());
        const Run r = b.run(kEnglish + QStringList{"--json", "listen", "--count", "2"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 2);
        for (const QString& line : l) {
            const QJsonObject o = jsonLine(line);
            QCOMPARE(o["address"].toInt(), 1);
            QCOMPARE(o["values"].toArray(), QJsonArray({321, -4.25, 61.5, QJsonValue()}));
            // The second register holds the signed value in hundredths as two's complement: -425
            // is 65536 - 425 = 65111. The third is 61.5 x 100 = 6150.
            QCOMPARE(o["registers"].toArray(), QJsonArray({321, 65111, 6150}));
        }
        QVERIFY(schemaFaults(r.out.toUtf8()).isEmpty());
        QVERIFY2(lines(r.err).contains("uploads 2, length 0, crc 0, form 0, filtered 0"),
                 qPrintable(r.err));
        // This has to stand before the runs below, but would hold after them too, as they also
        // only listen.
        QVERIFY(requestsLogged(b.sim()).isEmpty());

        // The CSV has a row per upload, its round trip empty.
        const QString csv = b.path("up.csv");
        QCOMPARE(b.run(kEnglish + QStringList{"listen", "--count", "1", "--csv", csv}).code, 0);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList rows = lines(QString::fromUtf8(f.readAll()));
        // The heading and one row for the single upload.
        QCOMPARE(rows.size(), 2);
        // There are two empty fields: the one after 61.5 is the missing fourth value, the one
        // after the verdict the round trip.
        QVERIFY2(rows[1].contains(u",1,321,-4.25,61.5,,ok,,321 65111 6150"), qPrintable(rows[1]));

        // A text line names the station and has no round trip.
        const Run t = b.run(kEnglish + QStringList{"listen", "--count", "1"});
        QCOMPARE(t.code, 0);
        const QStringList text = lines(t.out);
        QCOMPARE(text.size(), 1);
        QVERIFY2(QRegularExpression(R"(^\S+  addr 1  ok  321 LX  )").match(text[0]).hasMatch(),
                 qPrintable(text[0]));
        QVERIFY2(!text[0].contains(u"rtt"), qPrintable(text[0]));
    }

    // Every reading goes to its own station's topic, the same JSON as on
    // standard output, from a poll of a list and from listen alike.
    void readingsPublishedPerStation_data() {
        // Each row brings its own simulator arguments, because listen needs a bus that uploads
        // unasked while the poll needs one that answers.
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QList<int>>("stations"); // of the readings, in order
        QTest::newRow("poll of a list")
            << QStringList{"--stations", "1,7,12"}
            << QStringList{"--addr", "7,1", "poll", "--count", "2", "--interval", "50"}
            << QList<int>{7, 1, 7, 1};
        QTest::newRow("listen") << QStringList{"--stations", "1,7",        "--mode",
                                               "2",          "--interval", "1"}
                                << QStringList{"listen", "--count", "2"} << QList<int>{1, 1};
    }
    void readingsPublishedPerStation() {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, command);
        QFETCH(QList<int>, stations);
        Bench b(sim);
        QVERIFY(b.ok());
        QTemporaryDir brokerDir;
        MqttBroker broker(brokerDir.path());
        QVERIFY(broker.start());
        // The + matches exactly one topic level, the station, so readings of all stations arrive
        // here in one list.
        MqttSubscriber sub(broker.port(), QStringLiteral("bus/+/json"));
        // The subscription must be in place before the tool runs. A message published earlier,
        // unless retained, would not be delivered and the count below would not be reached.
        QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 10000);
        const Run r = b.run(kEnglish + QStringList{"--json"} + command +
                            QStringList{"--mqtt", broker.url(), "--mqtt-prefix", "bus"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList out = lines(r.out);
        QCOMPARE(addressesOf(r.out), stations);
        // The broker passes messages on in its own time, so the last may arrive after the tool has
        // ended.
        QTRY_COMPARE_WITH_TIMEOUT(sub.messages().size(), stations.size(), 10000);
        QStringList topics, payloads;
        for (const MqttSubscriber::Message& m : sub.messages()) {
            topics << m.topic;
            payloads << QString::fromUtf8(m.payload);
        }
        QStringList expectedTopics;
        for (int s : stations)
            expectedTopics << QStringLiteral("bus/%1/json").arg(s);
        QCOMPARE(topics, expectedTopics);
        // Compared as whole strings in order, so a payload that differed from its output line even
        // in spacing or field order would fail.
        QCOMPARE(payloads, out);
    }

    // The simulator's bus as another master sees it: each station answers its
    // own address with its own registers, an address no station holds nothing.
    void simulatorBusWithMbpoll_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("registers"); // empty: no reply
        // The values 200, 21.5, 51 and 2 come back as 200, 2150, 5100 and 200: the first as it is,
        // the other three in hundredths.
        QTest::newRow("pinned station") << "7" << QStringList{"200", "2150", "5100", "200"};
        QTest::newRow("first station") << "1" << QStringList{"100", "1000", "2000", "300"};
        QTest::newRow("no such station") << "20" << QStringList{};
    }
    void simulatorBusWithMbpoll() {
        // mbpoll is an outside program, so a machine without it skips these rows and does not fail
        // them.
        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            QSKIP("mbpoll is not installed (scripts/setup installs it)");
        QFETCH(QString, address);
        QFETCH(QStringList, registers);
        // --values is given once per station, and the rows show that neither setting replaces the
        // other.
        Bench b(
            {"--stations", "1,7,12", "--values", "7=200,21.5,51,2", "--values", "1=100,10,20,3"});
        QVERIFY(b.ok());
        // mbpoll numbers registers from 1, so -r 1 with -c 4 asks for the first four.
        const Run r = mbpoll(b.port(), {"-a", address, "-b", "9600", "-r", "1", "-c", "4"});
        // mbpoll ends with 1 when the poll brings no good reply, as it must for station 20.
        QCOMPARE(r.code, registers.isEmpty() ? 1 : 0);
        QCOMPARE(mbpollRegisters(r.out), registers);
    }

    // Held to its rate, the simulator gives a master at another rate no good reply.
    void strictBaudWithMbpoll_data() {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("answered");
        // The matching rate is the control: it shows that the refusals in the other two rows come
        // from the rate and not from the setup.
        QTest::newRow("its own rate") << "9600" << true;
        QTest::newRow("twice as fast") << "19200" << false;
        QTest::newRow("half as fast") << "4800" << false;
    }
    void strictBaudWithMbpoll() {
        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            QSKIP("mbpoll is not installed (scripts/setup installs it)");
        QFETCH(QString, rate);
        QFETCH(bool, answered);
        Bench b({"--stations", "1,7", "--values", "7=200,21.5,51,2", "--baud", "9600",
                 "--strict-baud"});
        QVERIFY(b.ok());
        const Run r = mbpoll(b.port(), {"-a", "7", "-b", rate, "-r", "1", "-c", "4"});
        QCOMPARE(r.code, answered ? 0 : 1);
        // The output is checked besides the status, so a wrong rate may not let even one register
        // through.
        QCOMPARE(mbpollRegisters(r.out),
                 answered ? QStringList({"200", "2150", "5100", "200"}) : QStringList());
    }
};

// The guiless main sets up a QCoreApplication, so the tests run without a display. As the Q_OBJECT
// class is defined in a .cpp file, its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestCliBus)
#include "tst_clibus.moc"
