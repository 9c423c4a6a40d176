// SPDX-License-Identifier: GPL-3.0-or-later
// A poll of the command line rides out a lost line, with real peers: the
// sensor on a pty whose socat bridge is killed and made again under the same
// link name, the libmodbus Modbus TCP server killed and restarted, a socat
// serial device server killed and restarted. Each round of the outage still
// gives one reading per station, not sent, on standard output, in the CSV
// and in the counts; readings come again within a second of the line's
// return; the loss and the return are told once each. The same outage seen
// on MQTT (json and availability), and listen riding one out.
#include "clirun.h"
#include "linepeers.h"
#include "mqttbroker.h"
#include "schemacheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

namespace {

// The interval of the polls: a round of three stations and its pause.
constexpr int kIntervalMs = 200;
constexpr int kRounds = 40;

// Whichever peer a row goes through: taken away and brought back.
struct Peer {
    QString port; // what --port names
    std::function<void()> kill;
    std::function<bool()> start;
};

QStringList verdictsOf(const QList<QJsonObject>& readings) {
    QStringList v;
    for (const QJsonObject& o : readings)
        v << o.value("verdict").toString();
    return v;
}

} // namespace

class TestOutage : public QObject {
    Q_OBJECT

private slots:
    void pollRidesOutALostLine_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QList<int>>("stations");
        QTest::newRow("serial adapter pulled and plugged back") << "pty" << QList<int>{1, 12, 20};
        QTest::newRow("modbus tcp gateway restarted") << "modbus" << QList<int>{1};
        QTest::newRow("rtu over tcp bridge restarted") << "rtu" << QList<int>{1, 12, 20};
    }
    void pollRidesOutALostLine() {
        QFETCH(QString, peer);
        QFETCH(QList<int>, stations);
        QStringList addresses;
        for (int s : stations)
            addresses << QString::number(s);
        QTemporaryDir dir;
        std::unique_ptr<SimProcess> sim;
        std::unique_ptr<PtyBridge> bridge;
        std::unique_ptr<ModbusServer> server;
        std::unique_ptr<Gateway> gateway;
        Peer p;
        if (peer == u"modbus") {
            server = std::make_unique<ModbusServer>();
            QVERIFY(server->running());
            p = {server->url(), [&] { server->kill(); }, [&] { return server->restart(); }};
        } else {
            sim = std::make_unique<SimProcess>(dir.path(), 1,
                                               QStringList{"--stations", addresses.join(u',')});
            QVERIFY(sim->isRunning());
            if (peer == u"pty") {
                bridge = std::make_unique<PtyBridge>(sim->device(), dir.filePath("adapter"));
                p = {dir.filePath("adapter"), [&] { bridge->kill(); },
                     [&] { return bridge->start(); }};
            } else {
                gateway = std::make_unique<Gateway>(freePort(), sim->device());
                QVERIFY(gateway->ok());
                p = {gateway->url(), [&] { gateway->kill(); }, [&] { return gateway->start(); }};
            }
        }
        const QString csv = dir.filePath("run.csv");
        const QString log = dir.filePath("traffic.log");
        QProcess cli;
        endWithTest(cli);
        cli.start(kCli, {"--port", p.port, "--addr", addresses.join(u','), "--traffic-log", log,
                         "--json", "poll", "--interval", QString::number(kIntervalMs), "--count",
                         QString::number(kRounds), "--csv", csv});
        QString out, err;
        const auto read = [&] {
            out += QString::fromUtf8(cli.readAllStandardOutput());
            err += QString::fromUtf8(cli.readAllStandardError());
        };
        const auto count = [&](const char* verdict) {
            read();
            return static_cast<int>(out.count(QStringLiteral("\"verdict\":\"%1\"").arg(verdict)));
        };
        const int perRound = int(stations.size());
        QTRY_VERIFY_WITH_TIMEOUT(count("ok") >= 2 * perRound, kStartMs);

        p.kill();
        // Away for at least three rounds, each told not sent for every station.
        QTRY_VERIFY_WITH_TIMEOUT(count("not sent") >= 3 * perRound, kStartMs);
        QVERIFY2(count("ok") < (kRounds - 10) * perRound, "the outage began too late in the poll");
        QVERIFY(p.start());
        const QDateTime back = QDateTime::currentDateTime();

        QVERIFY(cli.waitForFinished(30000));
        read();
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 4); // the polls not sent failed

        // One reading per station per round, in the stations' order, each
        // valid against the schema.
        QList<QJsonObject> readings;
        for (const QString& l : lines(out))
            readings << jsonLine(l);
        QCOMPARE(readings.size(), kRounds * perRound);
        const QString faults = schemaFaults(out.toUtf8());
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        for (qsizetype i = 0; i < readings.size(); ++i)
            QCOMPARE(readings[i].value("address").toInt(), stations[i % perRound]);

        // ok, then not sent, then ok again: one outage, nothing else. What
        // is ok carries its registers; what was not sent, the reason.
        const QStringList verdicts = verdictsOf(readings);
        const qsizetype lost = verdicts.indexOf(QStringLiteral("not sent"));
        const qsizetype resumed = verdicts.indexOf(QStringLiteral("ok"), lost);
        QVERIFY(lost > 0 && resumed > lost);
        for (qsizetype i = 0; i < verdicts.size(); ++i) {
            const QString expected = i < lost || i >= resumed ? "ok" : "not sent";
            QVERIFY2(verdicts[i] == expected,
                     qPrintable(QStringLiteral("reading %1: %2").arg(i).arg(verdicts.join(u' '))));
            if (expected == u"ok")
                QCOMPARE(readings[i].value("registers").toArray().size(), 4);
            else
                QVERIFY(!readings[i].value("reason").toString().isEmpty());
        }
        // Readings again within a second of the line's return.
        const QDateTime firstAgain =
            QDateTime::fromString(readings[resumed].value("time").toString(), Qt::ISODateWithMs);
        QVERIFY2(back.msecsTo(firstAgain) <= 1000,
                 qPrintable(QStringLiteral("%1 ms").arg(back.msecsTo(firstAgain))));

        // The CSV has the same rows, verdict for verdict.
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows =
            QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), readings.size() + 1);
        for (qsizetype i = 0; i < verdicts.size(); ++i)
            QCOMPARE(rows[i + 1].section(u',', 6, 6), verdicts[i]);

        // The loss and the return told once each, on standard error and in
        // the traffic log; the summary counts the polls not sent apart.
        const int notSent = int(verdicts.count(QStringLiteral("not sent")));
        const int ok = int(verdicts.count(QStringLiteral("ok")));
        QCOMPARE(err.count(QStringLiteral("line lost: ")), 1);
        QCOMPARE(err.count(QStringLiteral("line back after ")), 1);
        QVERIFY2(err.contains(QStringLiteral("sent %1, ok %1").arg(ok)), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral(", not sent %1").arg(notSent)), qPrintable(err));
        QVERIFY2(err.contains(
                     QStringLiteral("%1 of %2 polls failed").arg(notSent).arg(kRounds * perRound)),
                 qPrintable(err));
        if (perRound > 1) {
            for (int s : stations) {
                const int n =
                    int(std::count_if(readings.begin(), readings.end(), [s](const QJsonObject& o) {
                        return o.value("address").toInt() == s &&
                               o.value("verdict").toString() == u"not sent";
                    }));
                const QRegularExpression summary(
                    QStringLiteral("addr %1: polls %2, ok %3, .*, not sent %4")
                        .arg(s)
                        .arg(kRounds)
                        .arg(kRounds - n)
                        .arg(n));
                QVERIFY2(summary.match(err).hasMatch(), qPrintable(err));
            }
        }
        QFile traffic(log);
        QVERIFY(traffic.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(traffic.readAll());
        QCOMPARE(logged.count(QStringLiteral("\t--\t\tline lost: ")), 1);
        QCOMPARE(logged.count(QStringLiteral("\t--\t\tline back after ")), 1);
        QCOMPARE(logged.count(QStringLiteral("\tnot sent\t")), notSent);
    }

    // poll --mqtt through a pulled adapter: a json message per poll, the
    // ones not sent among them with their reason; the station's availability
    // offline at once while the line is away, online when it answers again,
    // offline at the end of the run.
    void pollPublishesTheOutage() {
        QTemporaryDir dir;
        MqttBroker broker(dir.path());
        QVERIFY(broker.start());
        MqttSubscriber sub(broker.port(), QStringLiteral("o/#"));
        QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kStartMs);
        SimProcess sim(dir.path(), 1, {});
        QVERIFY(sim.isRunning());
        PtyBridge bridge(sim.device(), dir.filePath("adapter"));
        QProcess cli;
        endWithTest(cli);
        cli.start(kCli, {"--port", dir.filePath("adapter"), "--json", "poll", "--interval",
                         QString::number(kIntervalMs), "--count", "20", "--mqtt", broker.url(),
                         "--mqtt-prefix", "o"});
        QString out;
        const auto count = [&](const char* verdict) {
            out += QString::fromUtf8(cli.readAllStandardOutput());
            return static_cast<int>(out.count(QStringLiteral("\"verdict\":\"%1\"").arg(verdict)));
        };
        const QString availability = QStringLiteral("o/1/availability");
        QTRY_VERIFY_WITH_TIMEOUT(sub.payloads(availability) == QList<QByteArray>{"online"},
                                 kStartMs);
        bridge.kill();
        QTRY_VERIFY_WITH_TIMEOUT(count("not sent") >= 3, kStartMs);
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(availability),
                                  (QList<QByteArray>{"online", "offline"}), kStartMs);
        QVERIFY(bridge.start());
        QVERIFY(cli.waitForFinished(30000));
        count("ok");
        QCOMPARE(cli.exitCode(), 4);
        QCOMPARE(lines(out).size(), 20);
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(availability),
                                  (QList<QByteArray>{"online", "offline", "online", "offline"}),
                                  kStartMs);
        // The json topic has every reading the poll printed, in order.
        QList<QByteArray> printed;
        for (const QString& l : lines(out))
            printed << l.toUtf8();
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(QStringLiteral("o/1/json")), printed, kStartMs);
        QVERIFY(printed.join('\n').contains("\"verdict\":\"not sent\",\"exception_code\":null,"
                                            "\"rtt_ms\":null,\"reason\":\""));
    }

    // listen rides out a pulled adapter too: it hears the uploads again once
    // the adapter is back, tells the loss and the return once each, and ends
    // at its count as a listen on a healthy line would.
    void listenRidesOutALostLine() {
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, {"--mode", "2", "--interval", "1"});
        QVERIFY(sim.isRunning());
        PtyBridge bridge(sim.device(), dir.filePath("adapter"));
        QProcess cli;
        endWithTest(cli);
        cli.start(kCli, {"--port", dir.filePath("adapter"), "--json", "listen", "--count", "3"});
        QString out, err;
        const auto read = [&] {
            out += QString::fromUtf8(cli.readAllStandardOutput());
            err += QString::fromUtf8(cli.readAllStandardError());
        };
        QTRY_VERIFY_WITH_TIMEOUT((read(), lines(out).size() >= 1), kStartMs);
        bridge.kill();
        QTRY_VERIFY_WITH_TIMEOUT((read(), err.contains(u"line lost: ")), kStartMs);
        QCOMPARE(cli.state(), QProcess::Running);
        QVERIFY(bridge.start());
        QVERIFY(cli.waitForFinished(15000));
        read();
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(lines(out).size(), 3);
        for (const QString& l : lines(out))
            QCOMPARE(jsonLine(l).value("verdict").toString(), QStringLiteral("ok"));
        QCOMPARE(err.count(QStringLiteral("line lost: ")), 1);
        QCOMPARE(err.count(QStringLiteral("line back after ")), 1);
    }
};

QTEST_GUILESS_MAIN(TestOutage)
#include "tst_outage.moc"
