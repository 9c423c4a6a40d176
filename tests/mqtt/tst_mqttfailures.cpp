// SPDX-License-Identifier: GPL-3.0-or-later
// What sensortool-cli poll --mqtt says when readings do not reach the broker:
// the built binary against sensorsim on a pseudo-terminal and a mosquitto of
// the test's own, one broker failure a row. The broker's state changes are
// lines on standard error, once each however many readings and attempts pass;
// the last line counts the readings; the exit code is 5 when one was not
// delivered. And the window's strip says why a broker cannot be reached.
#include "livewindow.h"
#include "mqttbroker.h"
#include "simprocess.h"
#include "ui/mqttcontrol.h"
#include "ui/preferences.h"
#include "ui/strip.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef SENSORTOOL_CLI_PATH
#error "SENSORTOOL_CLI_PATH must name the sensortool-cli binary"
#endif

namespace {

const QString kCli = QStringLiteral(SENSORTOOL_CLI_PATH);
constexpr int kWaitMs = 20000;

enum class Broker {
    Plain,      // anonymous, takes everything
    Absent,     // nothing listens on the port
    Login,      // user rig, password right-pw, may publish below allowed/
    DiesMidway, // plain, stopped after the first readings and not started again
};

QStringList mqttLines(const QString& err) {
    QStringList out;
    for (const QString& l : err.split(u'\n', Qt::SkipEmptyParts))
        if (l.contains(QStringLiteral("MQTT: ")))
            out << l;
    return out;
}

int matching(const QStringList& lines, const QString& pattern) {
    const QRegularExpression re(pattern);
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const QString& l) { return re.match(l).hasMatch(); }));
}

} // namespace

Q_DECLARE_METATYPE(Broker)

class TestMqttFailures : public QObject {
    Q_OBJECT

private slots:
    void pollTellsWhatBecameOfTheReadings_data() {
        QTest::addColumn<Broker>("broker");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("prefix");
        // Each matches exactly one line on stderr; with the summary, they are
        // all the MQTT lines.
        QTest::addColumn<QStringList>("once");
        QTest::addColumn<QString>("summary"); // the last MQTT line
        QTest::addColumn<int>("exitCode");

        // 70 polls 50 ms apart: long enough for three attempts (0, 1 and 3 s).
        QTest::newRow("all delivered")
            << Broker::Plain << "mqtt"
            << ""
            << "bench" << QStringList{"^MQTT: connected to mqtt://127\\.0\\.0\\.1:\\d+$"}
            << "^MQTT: 70 readings, 70 published, 0 still queued \\(not sent\\), 0 dropped$" << 0;
        QTest::newRow("broker down at start")
            << Broker::Absent << "mqtt"
            << ""
            << "bench"
            << QStringList{"^MQTT: cannot connect to mqtt://127\\.0\\.0\\.1:\\d+: Connection "
                           "refused; trying again"}
            << "^MQTT: 70 readings, 0 published, 70 still queued \\(not sent\\), 0 dropped$" << 5;
        QTest::newRow("mqtts:// to a plain listener")
            << Broker::Plain << "mqtts"
            << ""
            << "bench"
            << QStringList{"^MQTT: cannot connect to mqtts://127\\.0\\.0\\.1:\\d+: A TLS error "
                           "occurred.*; trying again"}
            << "^MQTT: 70 readings, 0 published, 70 still queued \\(not sent\\), 0 dropped$" << 5;
        QTest::newRow("rejected password")
            << Broker::Login << "mqtt"
            << "wrong-pw"
            << "allowed"
            << QStringList{"^sensortool-cli: MQTT: .*refused the login.*no more reconnecting$"}
            << "^MQTT: 70 readings, 0 published, 70 still queued \\(not sent\\), 0 dropped$" << 5;
        QTest::newRow("prefix the broker refuses")
            << Broker::Login << "mqtt"
            << "right-pw"
            << "denied"
            << QStringList{"^MQTT: connected to", "^MQTT: the broker refuses the readings: .*"
                                                  "denied/3/json.*Not authorized$"}
            << "^MQTT: 70 readings, 0 published, 0 still queued \\(not sent\\), 0 dropped, 70 "
               "refused by the broker$"
            << 5;
        QTest::newRow("broker dies and never returns")
            << Broker::DiesMidway << "mqtt"
            << ""
            << "bench"
            << QStringList{"^MQTT: connected to",
                           "^MQTT: connection lost to mqtt://127\\.0\\.0\\.1:"
                           "\\d+: .*; trying again",
                           "^MQTT: cannot connect to mqtt://127\\.0\\.0\\.1:\\d+: Connection "
                           "refused; "
                           "trying again"}
            << "^MQTT: 70 readings, [1-9]\\d* published, [1-9]\\d* still queued \\(not sent\\), 0 "
               "dropped$"
            << 5;
    }

    void pollTellsWhatBecameOfTheReadings() {
        QFETCH(Broker, broker);
        QFETCH(QString, scheme);
        QFETCH(QString, password);
        QFETCH(QString, prefix);
        QFETCH(QStringList, once);
        QFETCH(QString, summary);
        QFETCH(int, exitCode);

        QTemporaryDir dir;
        MqttBroker mosquitto(dir.path());
        if (broker == Broker::Login) {
            mosquitto.requireLogin("rig", "right-pw");
            mosquitto.allowPublishingOnly("rig", "allowed/#");
        }
        if (broker != Broker::Absent)
            QVERIFY(mosquitto.start());
        SimProcess sim(dir.path(), 1, {"--values", "1234,25.3,45.6,3.2", "--address", "3"});
        QVERIFY(sim.isRunning());

        QStringList args{"--port",
                         dir.filePath("ports/COM1"),
                         "--addr",
                         "3",
                         "poll",
                         "--interval",
                         "50",
                         "--count",
                         "70",
                         "--mqtt",
                         QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(mosquitto.port()),
                         "--mqtt-prefix",
                         prefix};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (broker == Broker::Login) {
            args << "--mqtt-user"
                 << "rig";
            env.insert("SENSORTOOL_MQTT_PASSWORD", password);
        }
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(kCli, args);
        QVERIFY(cli.waitForStarted());
        QByteArray out;
        if (broker == Broker::DiesMidway) {
            // A broker that took the first readings goes away for good.
            QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).count('\n') >= 15,
                                     kWaitMs);
            mosquitto.stop();
        }
        QVERIFY(cli.waitForFinished(kWaitMs));
        out += cli.readAllStandardOutput();
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(out.count('\n'), 70);

        const QStringList lines = mqttLines(err);
        for (const QString& pattern : once)
            QVERIFY2(matching(lines, pattern) == 1, qPrintable(pattern + "\n" + err));
        // A state change is a line, a reading or an attempt is none.
        QVERIFY2(lines.size() == once.size() + 1, qPrintable(err));
        QVERIFY2(!lines.isEmpty() && QRegularExpression(summary).match(lines.last()).hasMatch(),
                 qPrintable(err));
        QVERIFY2(!err.contains("right-pw") && !err.contains("wrong-pw"), qPrintable(err));
        QCOMPARE(cli.exitCode(), exitCode);
    }

    // A prefix brokers keep for themselves is a usage error, before the port
    // opens or the broker hears of it.
    void dollarPrefixIsRefusedBeforeConnecting() {
        QTemporaryDir dir;
        MqttBroker mosquitto(dir.path());
        QVERIFY(mosquitto.start());
        QProcess cli;
        cli.start(kCli, {"--port", dir.filePath("no-such-port"), "poll", "--count", "1", "--mqtt",
                         mosquitto.url(), "--mqtt-prefix", "$SYS"});
        QVERIFY(cli.waitForFinished(kWaitMs));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 2);
        QVERIFY2(err.contains("--mqtt-prefix: ") && err.contains("$"), qPrintable(err));
        QVERIFY2(!err.contains("cannot open"), qPrintable(err));
        QCOMPARE(mosquitto.connections(), 0);
    }

    // The window's strip gives the reason a broker cannot be used or reached.
    void stripSaysWhyTheBrokerCannotBeReached_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("caFolder");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("strip"); // a pattern of the MQTT item
        QTest::newRow("a folder as the CA file")
            << "mqtts" << true << true << "^MQTT 未启用：MQTT CA 文件是一个文件夹：.*/ca$";
        QTest::newRow("mqtts:// to a plain listener")
            << "mqtts" << false << true << "^MQTT 重连中 \\(排队 0\\)：A TLS error occurred";
        QTest::newRow("nothing listens")
            << "mqtt" << false << false << "^MQTT 重连中 \\(排队 0\\)：Connection refused$";
    }

    void stripSaysWhyTheBrokerCannotBeReached() {
        QFETCH(QString, scheme);
        QFETCH(bool, caFolder);
        QFETCH(bool, listening);
        QFETCH(QString, strip);
        QTemporaryDir brokerDir;
        MqttBroker mosquitto(brokerDir.path());
        if (listening)
            QVERIFY(mosquitto.start());

        WindowFixture f;
        const QString ca = f.dir.filePath("ca");
        if (caFolder)
            QVERIFY(QDir().mkpath(ca));
        {
            ui::MqttPreferences p;
            p.enabled = true;
            p.publisher.url = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(mosquitto.port());
            p.publisher.caFile = caFolder ? ca : QString();
            ui::saveMqttPreferences(*ui::openPreferences(f.dir.path()), p);
        }
        f.w.reset();
        f.w = std::make_unique<ui::FrmMain>(f.comm, f.messages, f.dir.path(), f.dir.path());
        f.startWith(1, 9600);
        const QRegularExpression re(strip);
        QTRY_VERIFY_WITH_TIMEOUT(
            re.match(f.w->strip()->label(commands::StripItem::Mqtt)->text()).hasMatch(), kWaitMs);
        QCOMPARE(f.w->workbench()->status.tone(commands::StripItem::Mqtt),
                 commands::StripTone::Fault);
    }
};

QTEST_MAIN(TestMqttFailures)
#include "tst_mqttfailures.moc"
