// SPDX-License-Identifier: GPL-3.0-or-later
// What sensortool-cli reports is what happened on the line, run against
// sensorsim on a pseudo-terminal: an address change counts as verified only
// with its own reply; a scan cut short by a lost port says so; a late reply
// lists the station that sent it, and bytes that answer no request of the
// scan are dropped and counted; an interrupted record says which reads it
// did not make.
#include "clirun.h"
#include "filelines.h"

#include <csignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

const QStringList kPinned = {"--values", "1234,25.3,45.6,3.2"};
constexpr int kWaitMs = 10000;

// The station of each request the sensor logged (with --log), in order.
QList<int> stationsAsked(SimProcess& sim) {
    QList<int> stations;
    for (const QString& l : lines(sim.log()))
        if (l.startsWith(u"RX "))
            stations << l.mid(3, 2).toInt(nullptr, 16);
    return stations;
}

} // namespace

class TestTruths : public QObject {
    Q_OBJECT
private slots:
    void addressChangeIsVerifiedByItsOwnReply_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("atNew");
        QTest::addColumn<QString>("atOld");
        QTest::addColumn<QString>("verdict");
        // Whether the tool says a device already answers at the new address.
        QTest::addColumn<bool>("someoneAtNew");
        QTest::newRow("nobody at 1, another sensor at 5")
            << QStringList{"--address", "5"} << 4 << "timeout"
            << "ok"
            << "timeout"
            << "address not verified: no reply to the change" << true;
        QTest::newRow("nobody at 1 nor at 5")
            << QStringList{"--address", "9"} << 4 << "timeout"
            << "timeout"
            << "timeout"
            << "address not verified: no reply to the change" << false;
        QTest::newRow("the sensor moves from 1 to 5") << QStringList{"--address", "1"} << 0 << "ok"
                                                      << "ok"
                                                      << "timeout"
                                                      << "address verified: 5" << false;
        QTest::newRow("the sensor answers the change but stays at 1")
            << QStringList{"--address", "1", "--keep-address"} << 1 << "ok"
            << "timeout"
            << "ok"
            << "address not verified: no answer at 5" << false;
    }
    void addressChangeIsVerifiedByItsOwnReply() {
        QFETCH(QStringList, sim);
        QFETCH(int, code);
        QFETCH(QString, change);
        QFETCH(QString, atNew);
        QFETCH(QString, atOld);
        QFETCH(QString, verdict);
        QFETCH(bool, someoneAtNew);
        Bench b(kPinned + sim);
        QVERIFY(b.ok());
        const Run r = b.run({"--addr", "1", "--timeout", "200", "address", "set", "5"});
        QCOMPARE(r.code, code);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 4);
        QCOMPARE(l[0], "change 1 -> 5: " + change);
        QVERIFY2(l[1].startsWith("at 5: " + atNew), qPrintable(l[1]));
        QVERIFY2(l[2].startsWith("at 1: " + atOld), qPrintable(l[2]));
        QCOMPARE(l[3], verdict);
        QCOMPARE(r.err.contains(u"a device answers at 5"), someoneAtNew);

        // The sensor is where the first run left it: the JSON run repeats
        // only what needs no move.
        if (code == 0)
            return;
        const Run j = b.run({"--addr", "1", "--timeout", "200", "--json", "address", "set", "5"});
        QCOMPARE(j.code, code);
        const QJsonObject o = QJsonDocument::fromJson(j.out.toUtf8()).object();
        QCOMPARE(o["verified"].toBool(), false);
        QCOMPARE(o["change"].toString(), change);
        QCOMPARE("address not verified: " + o["reason"].toString(), verdict);
    }

    // The sensor goes away mid-scan: what was found is listed, and the scan
    // says where it stopped and why, with the port's exit status.
    void scanStopsWhereThePortWasLost() {
        Bench b(kPinned + QStringList{"--address", "2", "--log"});
        QVERIFY(b.ok());
        QProcess p;
        b.start(p, {"scan", "--from", "1", "--to", "60"});
        QTRY_VERIFY_WITH_TIMEOUT(stationsAsked(b.sim()).contains(8), kWaitMs);
        b.sim().kill();
        const Run r = finish(p, kWaitMs);
        const QList<int> asked = stationsAsked(b.sim());
        QCOMPARE(r.code, 3);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 1);
        QVERIFY2(l[0].startsWith(u"address 2  baud 9600  ok  1234 LX"), qPrintable(l[0]));
        static const QRegularExpression incomplete(
            R"(scan incomplete, last address tried (\d+) at 9600 baud: the port was lost: (.+)$)",
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = incomplete.match(r.err);
        QVERIFY2(m.hasMatch(), qPrintable(r.err));
        // The last request out: the last the sensor read, or one written
        // after it was gone.
        const int last = m.captured(1).toInt();
        QVERIFY2(last >= asked.last() && last <= asked.last() + 2, qPrintable(r.err));
        QVERIFY(last < 60);
        QVERIFY2(m.captured(2).contains(u"device disconnected"), qPrintable(r.err));
        QVERIFY(!r.err.contains(u"no station answered"));
    }

    // The sensor at 12 answers 80 ms late, after its 50 ms: the reply comes
    // while 13 is asked, and lists 12, with its real round trip.
    void lateReplyListsTheStationThatSentIt() {
        Bench b(kPinned + QStringList{"--address", "12", "--late-every", "1", "--late-ms", "80"});
        QVERIFY(b.ok());
        const Run r = b.run({"scan", "--from", "10", "--to", "14"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 1);
        static const QRegularExpression late(
            R"(^address 12  baud 9600  ok  1234 LX  25\.3 ℃  45\.6 %RH  3\.2 m/S  rtt [\d.]+ ms  \(late, (\d+) ms\)$)");
        const QRegularExpressionMatch m = late.match(l[0]);
        QVERIFY2(m.hasMatch(), qPrintable(l[0]));
        // Beyond the 50 ms it was given, no later than the reply's delay and its bytes.
        QVERIFY2(m.captured(1).toInt() > 50 && m.captured(1).toInt() < 150, qPrintable(l[0]));
        QVERIFY(!r.err.contains(u"garbled"));
    }

    // An active upload of the sensor at 1 lands within the probe of 2: it is
    // no reply of 2's, so 2 is not listed; it is dropped and counted, and the
    // address query still finds the sensor.
    void uploadWithinAProbeIsDroppedAndCounted() {
        Bench b(kPinned + QStringList{"--address", "1", "--mode", "2", "--interval", "1"});
        QVERIFY(b.ok());
        // The upload comes a second after the port opens, within 2's 1.5 s.
        const Run r = b.run({"--timeout", "1500", "scan", "--from", "2", "--to", "2"});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        QCOMPARE(l.size(), 1);
        QVERIFY2(l[0].startsWith(u"address 1  baud 9600  ok  1234 LX"), qPrintable(l[0]));
        QVERIFY(l[0].endsWith(u"(found by the address query)"));
        // ADDR 03 06, three registers, CRC.
        QVERIFY2(r.err.contains(u"dropped 11 stray bytes: no reply to the scan's requests"),
                 qPrintable(r.err));
    }

    // Ctrl-C while the second of the record's four reads waits: the record
    // says so, names the reads not made, and counts only the exchanges made.
    void interruptedRecordSaysWhatItDidNotDo() {
        Bench b(kPinned +
                QStringList{"--address", "6", "--late-every", "1", "--late-ms", "600", "--log"});
        QVERIFY(b.ok());
        const QString file = b.path("sensor6.json");
        QProcess p;
        b.start(p, {"--addr", "6", "--timeout", "2000", "record", file});
        QTRY_VERIFY_WITH_TIMEOUT(stationsAsked(b.sim()).size() >= 2, kWaitMs);
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        const Run r = finish(p, kWaitMs);
        QCOMPARE(stationsAsked(b.sim()).size(), 2);
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains(
                     u"record interrupted; not done: communication_mode, upload_interval, reading"),
                 qPrintable(r.err));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(QStringList(o.keys()),
                 QStringList({"address", "address_change_verified", "baud", "format", "history",
                              "interrupted", "not_done", "note", "parameters", "port",
                              "previous_address", "reading", "statistics", "time", "version"}));
        QCOMPARE(o["interrupted"].toBool(), true);
        QCOMPARE(o["not_done"].toArray(),
                 QJsonArray({"communication_mode", "upload_interval", "reading"}));
        const QJsonObject params = o["parameters"].toObject();
        const QJsonObject first = params["scaling_coefficient"].toObject();
        QCOMPARE(first["verdict"].toString(), "ok");
        QCOMPARE(first["register"].toInt(), 10000);
        QCOMPARE(params["communication_mode"].toObject()["verdict"].toString(), "interrupted");
        QVERIFY(params["communication_mode"].toObject()["register"].isNull());
        QCOMPARE(params["upload_interval"].toObject()["verdict"].toString(), "not done");
        QCOMPARE(o["reading"].toObject()["verdict"].toString(), "not done");

        // One read made, one answered, nothing failed.
        const QJsonObject s = o["statistics"].toObject();
        QCOMPARE(s["requests"].toInt(), 1);
        QCOMPARE(s["ok"].toInt(), 1);
        const QJsonObject failures = s["failures"].toObject();
        for (const QString& cause : failures.keys())
            QCOMPARE(failures[cause].toInt(), 0);
    }

    // Ctrl-C that cuts a run short of what it was asked fails it (exit 4)
    // and names what was not done: a poll before its first reply was judged
    // (a silent station), a poll short of its count, a scan (with a marker in
    // its JSON). The CSV of the silent poll keeps its header alone.
    void interruptedRunSaysWhatItDidNotDo_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("asked"); // requests heard before the signal
        QTest::addColumn<QString>("said");
        const QStringList silentAt3 = kPinned + QStringList{"--address", "6", "--log"};
        const QStringList at3 = kPinned + QStringList{"--address", "3", "--log"};
        const QStringList at200 = kPinned + QStringList{"--address", "200", "--log"};
        QTest::newRow("poll, before the first reply")
            << silentAt3 << QStringList{"--addr", "3", "--timeout", "5000", "poll", "--csv", "@csv"}
            << 1 << "poll interrupted; not done: the reply of station 3 to the request sent";
        QTest::newRow("poll --count 50, after two readings")
            << at3 << QStringList{"--addr", "3", "poll", "--interval", "50", "--count", "50"} << 2
            << "of 50 rounds";
        QTest::newRow("scan") << at200
                              << QStringList{"--timeout", "100", "scan", "--bauds", "9600,19200"}
                              << 2 << "scan interrupted; not done: addresses ";
        QTest::newRow("--json scan")
            << at200 << QStringList{"--json", "--timeout", "100", "scan", "--bauds", "9600,19200"}
            << 2 << "scan interrupted; not done: addresses ";
    }
    void interruptedRunSaysWhatItDidNotDo() {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, args);
        QFETCH(int, asked);
        QFETCH(QString, said);
        Bench b(sim);
        QVERIFY(b.ok());
        const QString csv = b.path("run.csv");
        args.replaceInStrings("@csv", csv);
        QProcess p;
        b.start(p, args);
        QTRY_VERIFY_WITH_TIMEOUT(stationsAsked(b.sim()).size() >= asked, kWaitMs);
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        const Run r = finish(p, kWaitMs);
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        if (args.contains("--csv"))
            QCOMPARE(fileLines(csv).size(), 1);
        if (!args.contains("scan"))
            return;
        // The rates after the one under way are named too.
        QVERIFY2(r.err.contains(u"at 9600 baud, addresses 1-247 at 19200 baud"), qPrintable(r.err));
        if (!args.contains("--json"))
            return;
        const QJsonObject marker = jsonLine(lines(r.out).last());
        QCOMPARE(marker["interrupted"].toBool(), true);
        QCOMPARE(marker["baud"].toInt(), 9600);
        QVERIFY(marker["last_address"].toInt() >= 1);
        QVERIFY2(marker["not_done"].toString().endsWith(u"addresses 1-247 at 19200 baud"),
                 qPrintable(lines(r.out).last()));
    }

    // The line closes after the first reply (which may itself be cut off by the close): the
    // record names no timeout the device never gave. The read under way is interrupted, the
    // others not done, and the port's loss is the reason (exit 3).
    void portLostDuringARecord() {
        Bench b(kPinned + QStringList{"--address", "6", "--hangup-after", "1"});
        QVERIFY(b.ok());
        const QString file = b.path("sensor6.json");
        const Run r = b.run({"--addr", "6", "--timeout", "3000", "record", file});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(u"the port was lost") &&
                     r.err.contains(u"communication_mode, upload_interval, reading"),
                 qPrintable(r.err));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(o["interrupted"].toBool(), true);
        const QJsonObject params = o["parameters"].toObject();
        for (const char* key : {"scaling_coefficient", "communication_mode", "upload_interval"})
            QVERIFY2(params[key].toObject()["verdict"].toString() != u"timeout", key);
        QVERIFY(o["reading"].toObject()["verdict"].toString() != u"timeout");
        QCOMPARE(o["statistics"].toObject()["failures"].toObject()["timeout"].toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTruths)
#include "tst_truths.moc"
