// SPDX-License-Identifier: GPL-3.0-or-later
// The MQTT publisher against a mosquitto broker of the test's own on
// 127.0.0.1: topics, retained values, availability, the last will, the queue
// across a broker that comes late or restarts, and a refused login; and that
// the programs load libmosquitto only when they connect.
#include "core/readingjson.h"
#include "core/reply.h"
#include "mqtt/publisher.h"
#include "mqttbroker.h"
#include "simprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimeZone>

#ifndef MQTT_CHILD_PATH
#error "MQTT_CHILD_PATH must name mqtt_publisher_child"
#endif
#if !defined(SENSORTOOL_PATH) || !defined(SENSORTOOL_CLI_PATH)
#error "SENSORTOOL_PATH and SENSORTOOL_CLI_PATH must name the programs"
#endif

using mqtt::State;

namespace {

constexpr int kWait = 20000; // brokers start, back-offs run, CI machines are slow

// An ok reading whose first register is a counter, so that order and loss show.
core::Reading okReading(int address, int counter) {
    core::Reading r;
    r.time = QDateTime::currentDateTime();
    r.address = address;
    r.registers = {static_cast<std::uint16_t>(counter), 2534, 65431, 310};
    for (int i = 0; i < core::kValueBoxes; ++i)
        r.values[static_cast<std::size_t>(i)] = core::formatMeasurement(i, r.registers[i]);
    r.rttMs = 12.5;
    return r;
}

core::Reading failedReading(int address, core::Verdict verdict = core::Verdict::Timeout) {
    core::Reading r;
    r.time = QDateTime::currentDateTime();
    r.address = address;
    r.verdict = verdict;
    return r;
}

QList<int> counters(const QList<QByteArray>& jsons) {
    QList<int> out;
    for (const QByteArray& j : jsons)
        out.append(QJsonDocument::fromJson(j).object()[QStringLiteral("registers")][0].toInt(-1));
    return out;
}

// The counters in the order they first arrived. QoS 1 delivers at least
// once: a broker that restarts may hand a subscriber a message again that it
// had delivered but not yet seen acknowledged.
QList<int> firstArrivals(const QList<QByteArray>& jsons) {
    QList<int> out;
    QSet<int> seen;
    for (int c : counters(jsons))
        if (!seen.contains(c)) {
            seen.insert(c);
            out.append(c);
        }
    return out;
}

QList<int> range(int from, int to) {
    QList<int> out;
    for (int i = from; i < to; ++i)
        out.append(i);
    return out;
}

mqtt::PublisherSettings settingsFor(const QString& url, const QString& prefix) {
    mqtt::PublisherSettings s;
    s.url = url;
    s.prefix = prefix;
    return s;
}

// Leaves a persistent session subscribed on the broker, so that what is
// published while its client is away waits for it.
bool leaveSession(const MqttBroker& broker, const QString& filter, const QString& id) {
    MqttSubscriber s(broker.port(), filter, id, true);
    return QTest::qWaitFor([&] { return s.subscribed(); }, kWait);
}

// The file names of the libraries a process loaded, from the log that
// LD_DEBUG=files left in logDir: it names those linked and those opened
// later with dlopen alike.
QStringList loadedLibraries(const QString& logDir) {
    static const QRegularExpression file(QStringLiteral(R"(\bfile=(\S+))"));
    QStringList names;
    const QDir dir(logDir);
    for (const QString& name : dir.entryList({QStringLiteral("ld.*")}, QDir::Files)) {
        QFile log(dir.filePath(name));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLocal8Bit(log.readAll());
        for (auto it = file.globalMatch(text); it.hasNext();)
            names << QFileInfo(it.next().captured(1)).fileName();
    }
    names.removeDuplicates();
    return names;
}

QStringList tlsLibraries(const QStringList& loaded) {
    QStringList found;
    for (const QString& name : loaded)
        if (name.startsWith(u"libmosquitto") || name.startsWith(u"libssl") ||
            name.startsWith(u"libcrypto"))
            found << name;
    return found;
}

} // namespace

class TestMqtt : public QObject {
    Q_OBJECT
private slots:
    void brokerUrl_data();
    void brokerUrl();
    void prefixes_data();
    void prefixes();
    void statusTexts_data();
    void statusTexts();
    void badSettingsAreReported();
    void lateSubscriberGetsRetainedValues();
    void jsonPerReading();
    void jsonValues_data();
    void jsonValues();
    void batchCarriesNewestRetained();
    void batchesLoseNothing_data();
    void batchesLoseNothing();
    void availability_data();
    void availability();
    void willTurnsStatusOfflineOnKill();
    void stopPublishesOffline();
    void stopWhileWaiting();
    void lateBrokerGetsQueueInOrder();
    void restartedBrokerLosesNothing();
    void clientIdKeepsTheSession_data();
    void clientIdKeepsTheSession();
    void queueBoundDropsOldest();
    void wrongPasswordStopsTrying();
    void programsLoadMosquittoToConnect_data();
    void programsLoadMosquittoToConnect();
};

void TestMqtt::brokerUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");

    QTest::newRow("default port") << "mqtt://127.0.0.1" << true << "127.0.0.1" << 1883 << false;
    QTest::newRow("port") << "mqtt://broker.local:1884" << true << "broker.local" << 1884 << false;
    QTest::newRow("tls default port")
        << "mqtts://broker.example" << true << "broker.example" << 8883 << true;
    QTest::newRow("tls port") << "mqtts://broker.example:8884" << true << "broker.example" << 8884
                              << true;
    QTest::newRow("upper case") << "MQTT://Broker:1" << true << "broker" << 1 << false;
    QTest::newRow("ipv6") << "mqtt://[::1]:1885" << true << "::1" << 1885 << false;
    QTest::newRow("trailing slash") << " mqtt://host:65535/ " << true << "host" << 65535 << false;
    QTest::newRow("empty") << "" << false << "" << 0 << false;
    QTest::newRow("other scheme") << "tcp://host:1883" << false << "" << 0 << false;
    QTest::newRow("no scheme") << "host:1883" << false << "" << 0 << false;
    QTest::newRow("no slashes") << "mqtt:host" << false << "" << 0 << false;
    QTest::newRow("no host") << "mqtt://:1883" << false << "" << 0 << false;
    QTest::newRow("port 0") << "mqtt://host:0" << false << "" << 0 << false;
    QTest::newRow("port too big") << "mqtt://host:65536" << false << "" << 0 << false;
    QTest::newRow("port not a number") << "mqtt://host:abc" << false << "" << 0 << false;
    QTest::newRow("user in url") << "mqtt://user:secret@host" << false << "" << 0 << false;
    QTest::newRow("path") << "mqtt://host/sensors" << false << "" << 0 << false;
    QTest::newRow("query") << "mqtt://host?x=1" << false << "" << 0 << false;
}

void TestMqtt::brokerUrl() {
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QString reason;
    const std::optional<mqtt::BrokerAddress> a = mqtt::parseBrokerUrl(url, &reason);
    QCOMPARE(a.has_value(), valid);
    if (!valid) {
        QVERIFY(!reason.isEmpty());
        QVERIFY(!reason.contains(QStringLiteral("secret")));
        return;
    }
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QCOMPARE(*a, (mqtt::BrokerAddress{host, port, tls}));
}

void TestMqtt::prefixes_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("usable");
    QTest::newRow("default") << "sensors" << true;
    QTest::newRow("levels") << "plant/line-2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("plus") << "plant/+" << false;
    QTest::newRow("hash") << "#" << false;
    QTest::newRow("leading slash") << "/sensors" << false;
    QTest::newRow("trailing slash") << "sensors/" << false;
    QTest::newRow("empty level") << "plant//sensors" << false;
}

void TestMqtt::prefixes() {
    QFETCH(QString, prefix);
    QFETCH(bool, usable);
    QCOMPARE(mqtt::prefixProblem(prefix).isEmpty(), usable);
}

void TestMqtt::statusTexts_data() {
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("queued");
    QTest::addColumn<QString>("text");
    QTest::newRow("off") << State::Off << 0 << "MQTT 未启用";
    QTest::newRow("connecting") << State::Connecting << 0 << "MQTT 连接中";
    QTest::newRow("connecting, queue") << State::Connecting << 3 << "MQTT 连接中 (排队 3)";
    QTest::newRow("connected") << State::Connected << 0 << "MQTT 已连接";
    QTest::newRow("connected, draining") << State::Connected << 40 << "MQTT 已连接 (排队 40)";
    QTest::newRow("waiting") << State::Waiting << 12 << "MQTT 重连中 (排队 12)";
    QTest::newRow("refused") << State::Refused << 0 << "MQTT 登录被拒绝";
}

void TestMqtt::statusTexts() {
    QFETCH(State, state);
    QFETCH(int, queued);
    QFETCH(QString, text);
    QCOMPARE(mqtt::statusText(state, queued), text);
}

void TestMqtt::badSettingsAreReported() {
    mqtt::Publisher p;
    QSignalSpy errors(&p, &mqtt::Publisher::error);
    QVERIFY(!p.start(settingsFor(QStringLiteral("http://127.0.0.1"), QStringLiteral("sensors"))));
    QVERIFY(!p.start(settingsFor(QStringLiteral("mqtt://127.0.0.1"), QStringLiteral("a/#"))));
    QCOMPARE(errors.count(), 2);
    QCOMPARE(p.state(), State::Off);
    p.publish(okReading(1, 1)); // ignored, not queued
    QCOMPARE(p.queuedCount(), 0);
}

void TestMqtt::lateSubscriberGetsRetainedValues() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttSubscriber live(broker.port(), QStringLiteral("site/+/json"));
    QTRY_VERIFY_WITH_TIMEOUT(live.subscribed(), kWait);

    mqtt::Publisher p;
    QVERIFY(p.start(settingsFor(broker.url(), QStringLiteral("site"))));
    core::Reading first = okReading(5, 123);
    first.values[3].clear(); // no wind value in this reply
    p.publish(first);
    p.publish(failedReading(5)); // publishes no values: the last ones stay
    QTRY_COMPARE_WITH_TIMEOUT(live.payloads(QStringLiteral("site/5/json")).size(), 2, kWait);

    MqttSubscriber late(broker.port(), QStringLiteral("site/5/#"));
    QTRY_VERIFY_WITH_TIMEOUT(late.subscribed(), kWait);
    // A live reading after the subscription: the retained ones came before it.
    p.publish(okReading(5, 124));
    QTRY_COMPARE_WITH_TIMEOUT(late.payloads(QStringLiteral("site/5/json")).size(), 1, kWait);

    QMap<QString, QByteArray> retained;
    for (const MqttSubscriber::Message& m : late.messages())
        if (m.retained)
            retained.insert(m.topic, m.payload);
    const QMap<QString, QByteArray> expected{
        {QStringLiteral("site/5/illuminance"), "123"},
        {QStringLiteral("site/5/temperature"), "25.34"},
        {QStringLiteral("site/5/humidity"), "-1.05"},
        {QStringLiteral("site/5/availability"), "online"},
    };
    QCOMPARE(retained, expected);
}

void TestMqtt::jsonPerReading() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttSubscriber sub(broker.port(), QStringLiteral("j/9/json"));
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kWait);

    const QDateTime when(QDate(2026, 12, 31), QTime(9, 15, 2, 125), QTimeZone(8 * 3600));
    core::Reading ok = okReading(9, 7);
    ok.time = when;
    core::Reading exception = failedReading(9, core::Verdict::Exception);
    exception.exceptionCode = 2;
    exception.rttMs = 30.25;
    const core::Reading silent = failedReading(9, core::Verdict::Timeout);

    mqtt::Publisher p;
    QVERIFY(p.start(settingsFor(broker.url(), QStringLiteral("j"))));
    p.publish(ok);
    p.publish(exception);
    p.publish(silent);
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(QStringLiteral("j/9/json")).size(), 3, kWait);
    const QList<QByteArray> jsons = sub.payloads(QStringLiteral("j/9/json"));

    const QJsonObject a = QJsonDocument::fromJson(jsons[0]).object();
    QCOMPARE(a[QStringLiteral("time")].toString(), QStringLiteral("2026-12-31T09:15:02.125+08:00"));
    QCOMPARE(a[QStringLiteral("address")].toInt(), 9);
    QCOMPARE(a[QStringLiteral("values")].toArray(), (QJsonArray{7, 25.34, -1.05, 3.1}));
    QCOMPARE(a[QStringLiteral("registers")].toArray(), (QJsonArray{7, 2534, 65431, 310}));
    QCOMPARE(a[QStringLiteral("verdict")].toString(), QStringLiteral("ok"));
    QCOMPARE(a[QStringLiteral("rtt_ms")].toDouble(), 12.5);
    QVERIFY(a.contains(QStringLiteral("exception_code")));
    QVERIFY(a[QStringLiteral("exception_code")].isNull());

    const QJsonObject b = QJsonDocument::fromJson(jsons[1]).object();
    QCOMPARE(b[QStringLiteral("values")].toArray(),
             (QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()}));
    QCOMPARE(b[QStringLiteral("registers")].toArray(), QJsonArray());
    QCOMPARE(b[QStringLiteral("verdict")].toString(), QStringLiteral("exception"));
    QCOMPARE(b[QStringLiteral("exception_code")].toInt(), 2);
    QCOMPARE(b[QStringLiteral("rtt_ms")].toDouble(), 30.3); // rounded to 0.1 ms

    const QJsonObject c = QJsonDocument::fromJson(jsons[2]).object();
    QCOMPARE(c[QStringLiteral("verdict")].toString(), QStringLiteral("timeout"));
    QVERIFY(c.contains(QStringLiteral("rtt_ms")));
    QVERIFY(c[QStringLiteral("rtt_ms")].isNull());
}

void TestMqtt::jsonValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("whole") << "812" << QByteArray("812");
    QTest::newRow("hundredths") << "25.34" << QByteArray("25.34");
    QTest::newRow("negative") << "-0.05" << QByteArray("-0.05");
    QTest::newRow("zero") << "0" << QByteArray("0");
    QTest::newRow("no value") << "" << QByteArray("null");
    // Not the value boxes' form: converted, or null when not a number at all.
    QTest::newRow("leading zero") << "007" << QByteArray("7");
    QTest::newRow("plus sign") << "+2.50" << QByteArray("2.5");
    QTest::newRow("spaces") << " 3.1 " << QByteArray("3.1");
    QTest::newRow("dot first") << ".5" << QByteArray("0.5");
    QTest::newRow("dot last") << "5." << QByteArray("5");
    QTest::newRow("text") << "n/a" << QByteArray("null");
    QTest::newRow("infinite") << "inf" << QByteArray("null");
}

void TestMqtt::jsonValues() {
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    core::Reading r = okReading(3, 1);
    r.values[1] = text;
    const QByteArray out = core::readingJson(r);
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, out.constData());
    QVERIFY2(out.contains(",\"values\":[1," + json + ",-1.05,3.1],"), out.constData());
    QCOMPARE(o[QStringLiteral("values")].toArray().size(), 4);
}

void TestMqtt::batchCarriesNewestRetained() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttSubscriber sub(broker.port(), QStringLiteral("nb/7/#"));
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kWait);
    const QString json = QStringLiteral("nb/7/json");
    const QString availability = QStringLiteral("nb/7/availability");

    mqtt::PublisherSettings s = settingsFor(broker.url(), QStringLiteral("nb"));
    s.batchMs = 1000; // the readings of each step below leave together
    mqtt::Publisher p;
    QVERIFY(p.start(s));
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Connected, kWait);

    // The newest value of each channel: the wind of the first reading, as the
    // second has none; failures after them change nothing yet.
    core::Reading second = okReading(7, 2);
    second.values[3].clear();
    p.publish(okReading(7, 1));
    p.publish(second);
    p.publish(failedReading(7));
    p.publish(failedReading(7));
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(json).size(), 4, kWait);
    QCOMPARE(sub.payloads(QStringLiteral("nb/7/illuminance")), QList<QByteArray>{"2"});
    QCOMPARE(sub.payloads(QStringLiteral("nb/7/wind")), QList<QByteArray>{"3.1"});
    QCOMPARE(sub.payloads(availability), QList<QByteArray>{"online"});

    // Offline, online and offline again within one batch: the state it
    // leaves goes out, once; the json topic has every reading.
    p.publish(failedReading(7)); // the third in a row
    p.publish(okReading(7, 3));
    for (int i = 0; i < 3; ++i)
        p.publish(failedReading(7, core::Verdict::Crc));
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(json).size(), 9, kWait);
    QCOMPARE(counters(sub.payloads(json)), (QList<int>{1, 2, -1, -1, -1, 3, -1, -1, -1}));
    QCOMPARE(sub.payloads(availability), (QList<QByteArray>{"online", "offline"}));
    QCOMPARE(sub.payloads(QStringLiteral("nb/7/illuminance")), (QList<QByteArray>{"2", "3"}));

    // What a late subscriber finds is the newest of everything.
    MqttSubscriber late(broker.port(), QStringLiteral("nb/7/+"));
    QTRY_COMPARE_WITH_TIMEOUT(late.payloads(availability), QList<QByteArray>{"offline"}, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(late.payloads(QStringLiteral("nb/7/illuminance")),
                              QList<QByteArray>{"3"}, kWait);
}

void TestMqtt::batchesLoseNothing_data() {
    QTest::addColumn<int>("batchMs");
    QTest::newRow("each at once") << 0;
    QTest::newRow("200 ms batches") << 200;
    QTest::newRow("default") << mqtt::PublisherSettings().batchMs;
}

void TestMqtt::batchesLoseNothing() {
    QFETCH(int, batchMs);
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttSubscriber sub(broker.port(), QStringLiteral("bl/6/#"));
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kWait);
    const QString json = QStringLiteral("bl/6/json");
    const QString illuminance = QStringLiteral("bl/6/illuminance");

    mqtt::PublisherSettings s = settingsFor(broker.url(), QStringLiteral("bl"));
    s.batchMs = batchMs;
    mqtt::Publisher p;
    QVERIFY(p.start(s));
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Connected, kWait);

    // A reading every 20 ms for a second or so, across several batches, each
    // well within the window (a batch beyond it would go on at once).
    constexpr int kReadings = 50;
    int next = 0;
    QElapsedTimer elapsed;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        p.publish(okReading(6, next++));
        if (next == kReadings)
            poll.stop();
    });
    elapsed.start();
    poll.start(20);
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(json).size(), kReadings, kWait);
    QCOMPARE(counters(sub.payloads(json)), range(0, kReadings));
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(illuminance).constLast(),
                              QByteArray::number(kReadings - 1), kWait);
    // The retained values went out once a batch: a batch opens with a
    // reading and closes batchMs later (a coarse timer may be 5 % early).
    if (batchMs > 0) {
        const qint64 batches = elapsed.elapsed() * 100 / (95 * batchMs) + 1;
        QVERIFY2(sub.payloads(illuminance).size() <= batches,
                 qPrintable(QStringLiteral("%1 values in at most %2 batches")
                                .arg(sub.payloads(illuminance).size())
                                .arg(batches)));
    }
    QCOMPARE(p.droppedCount(), 0);
}

void TestMqtt::availability_data() {
    QTest::addColumn<int>("offlineAfter");
    QTest::newRow("1") << 1;
    QTest::newRow("3 (default)") << 3;
    QTest::newRow("5") << 5;
}

void TestMqtt::availability() {
    QFETCH(int, offlineAfter);
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttSubscriber sub(broker.port(), QStringLiteral("av/4/#"));
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kWait);
    const QString json = QStringLiteral("av/4/json");
    const QString availability = QStringLiteral("av/4/availability");

    mqtt::PublisherSettings s = settingsFor(broker.url(), QStringLiteral("av"));
    s.offlineAfter = offlineAfter;
    mqtt::Publisher p;
    QVERIFY(p.start(s));
    p.publish(okReading(4, 1));
    p.publish(okReading(4, 2)); // already online: no second message
    for (int i = 1; i < offlineAfter; ++i)
        p.publish(failedReading(4));
    p.publish(failedReading(5)); // another station's failures count apart
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(json).size(), offlineAfter + 1, kWait);
    QCOMPARE(sub.payloads(availability), QList<QByteArray>{"online"});

    p.publish(failedReading(4, core::Verdict::Crc));
    p.publish(failedReading(4)); // already offline: no second message
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(json).size(), offlineAfter + 3, kWait);
    QCOMPARE(sub.payloads(availability), (QList<QByteArray>{"online", "offline"}));

    p.publish(okReading(4, 3));
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(availability),
                              (QList<QByteArray>{"online", "offline", "online"}), kWait);

    // A poll not sent (the line away) leaves the station out of reach at
    // once, however many failures offline otherwise takes.
    p.publish(failedReading(4, core::Verdict::NotSent));
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(availability),
                              (QList<QByteArray>{"online", "offline", "online", "offline"}), kWait);
    p.publish(okReading(4, 4));
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(availability).size(), 5, kWait);
    QCOMPARE(sub.payloads(availability).constLast(), QByteArray("online"));
}

void TestMqtt::willTurnsStatusOfflineOnKill() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttSubscriber sub(broker.port(), QStringLiteral("k/#"));
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kWait);

    QProcess child;
    child.start(QStringLiteral(MQTT_CHILD_PATH), {broker.url(), QStringLiteral("k")});
    QVERIFY(child.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(QStringLiteral("k/1/json")).size(), 1, kWait);
    QCOMPARE(sub.payloads(QStringLiteral("k/bridge/status")), QList<QByteArray>{"online"});

    child.kill(); // SIGKILL: no clean exit, the broker's will speaks for it
    QVERIFY(child.waitForFinished());
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(QStringLiteral("k/bridge/status")),
                              (QList<QByteArray>{"online", "offline"}), kWait);
    QVERIFY(broker.log().contains(QStringLiteral("closed its connection")));

    MqttSubscriber late(broker.port(), QStringLiteral("k/bridge/status"));
    QTRY_COMPARE_WITH_TIMEOUT(late.payloads(QStringLiteral("k/bridge/status")),
                              QList<QByteArray>{"offline"}, kWait);
    QVERIFY(late.messages().constFirst().retained);
}

void TestMqtt::stopPublishesOffline() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    QVERIFY(broker.start());
    MqttSubscriber sub(broker.port(), QStringLiteral("s/#"));
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kWait);

    mqtt::Publisher p;
    QSignalSpy states(&p, &mqtt::Publisher::stateChanged);
    QVERIFY(p.start(settingsFor(broker.url(), QStringLiteral("s"))));
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Connected, kWait);
    p.publish(okReading(2, 1));
    p.stop();
    QCOMPARE(p.state(), State::Off);
    QCOMPARE(states.constLast().constFirst().value<State>(), State::Off);
    // The reading published just before stop() went out before the status.
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(QStringLiteral("s/bridge/status")),
                              (QList<QByteArray>{"online", "offline"}), kWait);
    QCOMPARE(sub.payloads(QStringLiteral("s/2/json")).size(), 1);
    // Nobody polls the station any more: it goes offline with the bridge,
    // and a late subscriber finds it so.
    QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(QStringLiteral("s/2/availability")),
                              (QList<QByteArray>{"online", "offline"}), kWait);
    MqttSubscriber late(broker.port(), QStringLiteral("s/2/availability"));
    QTRY_COMPARE_WITH_TIMEOUT(late.payloads(QStringLiteral("s/2/availability")),
                              QList<QByteArray>{"offline"}, kWait);
    // A clean disconnect: the broker did not send the will.
    QVERIFY(!broker.log().contains(QStringLiteral("closed its connection")));
}

void TestMqtt::stopWhileWaiting() {
    mqtt::Publisher p;
    QVERIFY(p.start(settingsFor(QStringLiteral("mqtt://127.0.0.1:%1").arg(freeLoopbackPort()),
                                QStringLiteral("w"))));
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Waiting, kWait);
    p.publish(okReading(1, 1));
    QCOMPARE(p.queuedCount(), 1);
    p.stop();
    QCOMPARE(p.state(), State::Off);
}

void TestMqtt::lateBrokerGetsQueueInOrder() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    broker.setPersistent(true);
    QVERIFY(broker.start());
    QVERIFY(leaveSession(broker, QStringLiteral("late/+/json"), QStringLiteral("recorder")));
    broker.stop();

    mqtt::Publisher p;
    QElapsedTimer clock;
    QList<qint64> attempts;
    connect(&p, &mqtt::Publisher::stateChanged, this, [&](State s) {
        if (s == State::Connecting)
            attempts.append(clock.elapsed());
    });
    clock.start();
    QVERIFY(p.start(settingsFor(broker.url(), QStringLiteral("late"))));
    for (int i = 0; i < 200; ++i)
        p.publish(okReading(2, i));
    QTRY_VERIFY_WITH_TIMEOUT(attempts.size() >= 3, kWait);
    QCOMPARE(p.queuedCount(), 200);
    // Back-off 1 s, then 2 s (coarse timers may fire up to 5 % early).
    const qint64 first = attempts[1] - attempts[0];
    const qint64 second = attempts[2] - attempts[1];
    QVERIFY2(first >= 900 && second >= 1800 && second > first * 3 / 2,
             qPrintable(QStringLiteral("gaps %1 ms, %2 ms").arg(first).arg(second)));

    QVERIFY(broker.start());
    for (int i = 200; i < 250; ++i)
        p.publish(okReading(2, i));
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Connected, kWait);
    for (int i = 250; i < 300; ++i)
        p.publish(okReading(2, i));
    QTRY_COMPARE_WITH_TIMEOUT(p.queuedCount(), 0, kWait);

    MqttSubscriber recorder(broker.port(), QStringLiteral("late/+/json"),
                            QStringLiteral("recorder"), true);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.payloads(QStringLiteral("late/2/json")).size(), 300, kWait);
    QCOMPARE(counters(recorder.payloads(QStringLiteral("late/2/json"))), range(0, 300));
    QCOMPARE(p.droppedCount(), 0);
}

void TestMqtt::restartedBrokerLosesNothing() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    broker.setPersistent(true);
    QVERIFY(broker.start());
    MqttSubscriber recorder(broker.port(), QStringLiteral("mid/+/json"), QStringLiteral("recorder"),
                            true);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.subscribed(), kWait);
    const QString json = QStringLiteral("mid/3/json");

    mqtt::Publisher p;
    QVERIFY(p.start(settingsFor(broker.url(), QStringLiteral("mid"))));
    for (int i = 0; i < 50; ++i)
        p.publish(okReading(3, i));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.payloads(json).size(), 50, kWait);

    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Waiting, kWait);
    for (int i = 50; i < 150; ++i)
        p.publish(okReading(3, i));
    QCOMPARE(p.queuedCount(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QStringLiteral("MQTT 重连中 (排队 100)"), kWait);

    QVERIFY(broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Connected, kWait);
    for (int i = 150; i < 200; ++i)
        p.publish(okReading(3, i));
    QTRY_COMPARE_WITH_TIMEOUT(firstArrivals(recorder.payloads(json)).size(), 200, kWait);
    QCOMPARE(firstArrivals(recorder.payloads(json)), range(0, 200));
    QCOMPARE(p.droppedCount(), 0);
}

// A client id of the user's asks the broker for a persistent session, on
// every connection; without one each start is a clean session of a random id.
void TestMqtt::clientIdKeepsTheSession_data() {
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("connected"); // the broker's log line, a pattern
    QTest::newRow("given") << "bus-7"
                           << R"(New client connected from \S+ as bus-7 \(p5, c0,)";
    QTest::newRow("none") << ""
                          << R"(New client connected from \S+ as auto-\S+ \(p5, c1,)";
}

void TestMqtt::clientIdKeepsTheSession() {
    QFETCH(QString, clientId);
    QFETCH(QString, connected);
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    broker.setPersistent(true);
    QVERIFY(broker.start());
    MqttSubscriber recorder(broker.port(), QStringLiteral("id/+/json"), QStringLiteral("recorder"),
                            true);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.subscribed(), kWait);
    mqtt::PublisherSettings s = settingsFor(broker.url(), QStringLiteral("id"));
    s.clientId = clientId;
    mqtt::Publisher p;
    QVERIFY(p.start(s));
    for (int i = 0; i < 20; ++i)
        p.publish(okReading(4, i));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.payloads(QStringLiteral("id/4/json")).size(), 20, kWait);

    // Restarted while readings wait: they all arrive after, and the
    // connection after is of the same kind.
    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Waiting, kWait);
    for (int i = 20; i < 40; ++i)
        p.publish(okReading(4, i));
    QVERIFY(broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(firstArrivals(recorder.payloads(QStringLiteral("id/4/json"))),
                              range(0, 40), kWait);
    int connections = 0;
    for (auto it = QRegularExpression(connected).globalMatch(broker.log()); it.hasNext(); it.next())
        ++connections;
    QVERIFY2(connections == 2, qPrintable(broker.log()));
}

void TestMqtt::queueBoundDropsOldest() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    broker.setPersistent(true);
    QVERIFY(broker.start());
    QVERIFY(leaveSession(broker, QStringLiteral("q/+/json"), QStringLiteral("recorder")));
    broker.stop();

    mqtt::PublisherSettings s = settingsFor(broker.url(), QStringLiteral("q"));
    s.queueLimit = 5;
    mqtt::Publisher p;
    QVERIFY(p.start(s));
    for (int i = 0; i < 12; ++i)
        p.publish(okReading(8, i));
    QCOMPARE(p.droppedCount(), 7);
    QCOMPARE(p.queuedCount(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(p.statusText(), QStringLiteral("MQTT 重连中 (排队 5)"), kWait);

    QVERIFY(broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(p.queuedCount(), 0, kWait);
    MqttSubscriber recorder(broker.port(), QStringLiteral("q/+/json"), QStringLiteral("recorder"),
                            true);
    QTRY_COMPARE_WITH_TIMEOUT(counters(recorder.payloads(QStringLiteral("q/8/json"))), range(7, 12),
                              kWait);
    QCOMPARE(p.droppedCount(), 7);
}

void TestMqtt::wrongPasswordStopsTrying() {
    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    broker.requireLogin(QStringLiteral("tool"), QStringLiteral("right-one"));
    QVERIFY(broker.start());

    mqtt::PublisherSettings s = settingsFor(broker.url(), QStringLiteral("pw"));
    s.user = QStringLiteral("tool");
    s.password = QStringLiteral("wrong-one");
    mqtt::Publisher p;
    QSignalSpy errors(&p, &mqtt::Publisher::error);
    QSignalSpy states(&p, &mqtt::Publisher::stateChanged);
    QVERIFY(p.start(s));
    QTRY_COMPARE_WITH_TIMEOUT(p.state(), State::Refused, kWait);
    QCOMPARE(errors.count(), 1);
    const QString message = errors.constFirst().constFirst().toString();
    QVERIFY2(message.contains(QStringLiteral("拒绝登录")), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("wrong-one")));
    QCOMPARE(p.statusText(), QStringLiteral("MQTT 登录被拒绝"));

    // Longer than the first two back-off periods: no further attempt.
    states.clear();
    QVERIFY(!states.wait(3500));
    QCOMPARE(broker.connections(), 1);
    QCOMPARE(errors.count(), 1);

    // The same settings with the right password get in.
    s.password = QStringLiteral("right-one");
    mqtt::Publisher good;
    QVERIFY(good.start(s));
    QTRY_COMPARE_WITH_TIMEOUT(good.state(), State::Connected, kWait);
    QCOMPARE(broker.connections(), 2);
}

void TestMqtt::programsLoadMosquittoToConnect_data() {
    QTest::addColumn<bool>("window");
    QTest::addColumn<QStringList>("args");       // of sensortool-cli, after --port
    QTest::addColumn<bool>("mqttOn");            // in the window's preferences
    QTest::addColumn<QString>("library");        // in place of libmosquitto.so.1
    QTest::addColumn<bool>("loaded");            // libmosquitto in the end
    QTest::addColumn<int>("exitCode");           // of sensortool-cli
    QTest::addColumn<QStringList>("complaints"); // on sensortool-cli's stderr

    const QString broker = QStringLiteral("mqtt://127.0.0.1:%1").arg(freeLoopbackPort());
    const QStringList poll{"poll", "--count", "1"};
    const QStringList mqtt = poll + QStringList{"--mqtt", broker};
    const QString absent = QStringLiteral("libsensortool-absent.so.1");
    // A library every system has, without the functions.
    const QString unrelated = QStringLiteral("libm.so.6");
    QTest::newRow("cli read") << false << QStringList{"read"} << false << "" << false << 0
                              << QStringList{};
    QTest::newRow("cli poll") << false << poll << false << "" << false << 0 << QStringList{};
    // No broker listens there: the reading is not delivered.
    QTest::newRow("cli poll --mqtt") << false << mqtt << false << "" << true << 5 << QStringList{};
    // Refused as a --mqtt URL that cannot work is, with the reason.
    QTest::newRow("cli poll --mqtt, no library")
        << false << mqtt << false << absent << false << 2
        << QStringList{"MQTT: " + absent, "cannot open shared object file"};
    QTest::newRow("cli poll --mqtt, library without the functions")
        << false << mqtt << false << unrelated << false << 2
        << QStringList{"MQTT: " + unrelated, "mosquitto_connect_async"};
    QTest::newRow("window") << true << QStringList{} << false << "" << false << 0 << QStringList{};
    QTest::newRow("window, MQTT on")
        << true << QStringList{} << true << "" << true << 0 << QStringList{};
    QTest::newRow("window, MQTT on, no library")
        << true << QStringList{} << true << absent << false << 0 << QStringList{};
}

void TestMqtt::programsLoadMosquittoToConnect() {
    QFETCH(bool, window);
    QFETCH(QStringList, args);
    QFETCH(bool, mqttOn);
    QFETCH(QString, library);
    QFETCH(bool, loaded);
    QFETCH(int, exitCode);
    QFETCH(QStringList, complaints);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logDir = dir.filePath(QStringLiteral("ld"));
    QVERIFY(QDir().mkpath(logDir));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), logDir + QStringLiteral("/ld"));
    if (!library.isEmpty())
        env.insert(QStringLiteral("SENSORTOOL_MOSQUITTO_LIBRARY"), library);
    QProcess program;
    program.setProcessEnvironment(env);

    if (window) {
        // A copy of its own keeps the window's settings in its folder, and
        // its port on a sensor there.
        const QString tool = dir.filePath(QStringLiteral("sensortool"));
        QVERIFY(QFile::copy(QStringLiteral(SENSORTOOL_PATH), tool));
        std::unique_ptr<SimProcess> sim;
        QString why;
        QVERIFY2(startSimAtCom1(dir.path(), {}, &sim, &why), qPrintable(why));
        if (mqttOn) {
            QFile prefs(dir.filePath(QStringLiteral("sensortool.ini")));
            QVERIFY(prefs.open(QIODevice::WriteOnly));
            prefs.write("[mqtt]\nenabled=true\nurl=mqtt://127.0.0.1:" +
                        QByteArray::number(freeLoopbackPort()) + "\n");
        }
        // The traffic log opens once the window has loaded its settings, and
        // with them started publishing where it is on.
        const QString traffic = dir.filePath(QStringLiteral("traffic.log"));
        program.start(tool, {QStringLiteral("--traffic-log"), traffic});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(traffic), kWait);
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        QVERIFY(program.waitForFinished());
    } else {
        SimProcess sim(dir.path(), 1, {});
        QVERIFY(sim.isRunning());
        program.start(QStringLiteral(SENSORTOOL_CLI_PATH),
                      QStringList{"--port", dir.filePath(QStringLiteral("ports/COM1"))} + args);
        QVERIFY(program.waitForFinished(kWait));
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode, qPrintable(err));
        for (const QString& complaint : complaints)
            QVERIFY2(err.contains(complaint), qPrintable(err));
    }

    const QStringList libraries = loadedLibraries(logDir);
    QVERIFY2(libraries.contains(QStringLiteral("libQt6Core.so.6")),
             qPrintable(libraries.join(' ')));
    if (loaded)
        QVERIFY2(libraries.contains(QStringLiteral("libmosquitto.so.1")),
                 qPrintable(libraries.join(' ')));
    else
        QCOMPARE(tlsLibraries(libraries), QStringList{});
}

QTEST_GUILESS_MAIN(TestMqtt)
#include "tst_mqtt.moc"
