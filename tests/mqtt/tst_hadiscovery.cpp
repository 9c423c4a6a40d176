// SPDX-License-Identifier: GPL-3.0-or-later
// Home Assistant discovery: each config the publisher builds against the
// fields Home Assistant's MQTT documentation requires of a discovered sensor,
// and sensortool-cli poll --ha-discovery against sensorsim on a
// pseudo-terminal and a mosquitto of the test's own: the retained configs,
// the readings on the state topics they name, availability going offline as
// the tool stops, and the configs of a station dropped between runs cleared.
#include "core/channels.h"
#include "mqtt/discovery.h"
#include "mqttbroker.h"
#include "simprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#ifndef SENSORTOOL_CLI_PATH
#error "SENSORTOOL_CLI_PATH must name the sensortool-cli binary"
#endif

namespace {

const QString kCli = QStringLiteral(SENSORTOOL_CLI_PATH);
constexpr int kWaitMs = 20000;

// The abbreviations Home Assistant takes for the keys checked here.
const QMap<QString, QString> kAbbreviations = {
    {"avty", "availability"},
    {"avty_mode", "availability_mode"},
    {"dev", "device"},
    {"dev_cla", "device_class"},
    {"ent_cat", "entity_category"},
    {"ids", "identifiers"},
    {"o", "origin"},
    {"stat_cla", "state_class"},
    {"stat_t", "state_topic"},
    {"sug_dsp_prc", "suggested_display_precision"},
    {"t", "topic"},
    {"uniq_id", "unique_id"},
    {"unit_of_meas", "unit_of_measurement"},
};

QJsonObject expanded(const QJsonObject& in) {
    QJsonObject out;
    for (auto it = in.begin(); it != in.end(); ++it) {
        QJsonValue v = it.value();
        if (v.isObject())
            v = expanded(v.toObject());
        if (v.isArray()) {
            QJsonArray items;
            for (const QJsonValue& item : v.toArray())
                items.append(item.isObject() ? QJsonValue(expanded(item.toObject())) : item);
            v = items;
        }
        out.insert(kAbbreviations.value(it.key(), it.key()), v);
    }
    return out;
}

// Units Home Assistant's sensor documentation lists for each device class used.
const QMap<QString, QStringList> kUnits = {
    {"illuminance", {"lx"}},
    {"temperature", {"°C", "°F", "K"}},
    {"humidity", {"%"}},
    {"wind_speed", {"m/s", "km/h", "mph", "kn", "ft/s", "Beaufort"}},
    {"duration", {"d", "h", "min", "s", "ms"}},
};

// What a discovered MQTT sensor must carry, field by field, after Home
// Assistant's documentation: a state topic, a unique id (without which it
// joins no device), a device with identifiers, availability entries with a
// topic and a valid mode, a device class with one of its units, a valid
// state class, precision and entity category, and an origin with a name.
QStringList configFaults(const QJsonObject& raw) {
    const QJsonObject c = expanded(raw);
    QStringList faults;
    const auto needString = [&](const QJsonObject& o, const QString& key, const QString& where) {
        if (!o.value(key).isString() || o.value(key).toString().isEmpty())
            faults << where + key;
    };
    needString(c, "state_topic", {});
    needString(c, "unique_id", {});
    needString(c, "name", {});
    const QJsonObject device = c.value("device").toObject();
    const QJsonArray ids = device.value("identifiers").toArray();
    if (ids.isEmpty() || !ids.first().isString())
        faults << "device.identifiers";
    needString(device, "name", "device.");
    needString(c.value("origin").toObject(), "name", "origin.");
    const QJsonArray availability = c.value("availability").toArray();
    if (availability.isEmpty())
        faults << "availability";
    for (const QJsonValue& a : availability)
        needString(a.toObject(), "topic", "availability[].");
    if (!QStringList{"all", "any", "latest"}.contains(c.value("availability_mode").toString()))
        faults << "availability_mode";
    if (c.contains("device_class")) {
        const QString cls = c.value("device_class").toString();
        if (!kUnits.contains(cls))
            faults << "device_class " + cls;
        else if (!kUnits[cls].contains(c.value("unit_of_measurement").toString()))
            faults << "unit_of_measurement for " + cls;
    }
    if (!QStringList{"measurement", "total", "total_increasing"}.contains(
            c.value("state_class").toString()))
        faults << "state_class";
    if (c.contains("suggested_display_precision") &&
        (!c.value("suggested_display_precision").isDouble() ||
         c.value("suggested_display_precision").toInt(-1) < 0))
        faults << "suggested_display_precision";
    if (c.contains("entity_category") &&
        !QStringList{"diagnostic", "config"}.contains(c.value("entity_category").toString()))
        faults << "entity_category";
    return faults;
}

// DISCOVERY/sensor/[NODE/]OBJECT/config, NODE and OBJECT of [a-zA-Z0-9_-].
const QRegularExpression kConfigTopic(
    QStringLiteral(R"(^homeassistant/sensor/(?:[a-zA-Z0-9_-]+/)?([a-zA-Z0-9_-]+)/config$)"));

mqtt::PublisherSettings settings() {
    mqtt::PublisherSettings s;
    s.prefix = QStringLiteral("site/a");
    s.discoveryPrefix = QStringLiteral("homeassistant");
    s.bus = QStringLiteral("/dev/ttyUSB0");
    return s;
}

QMap<QString, QJsonObject> configsByObject(const std::vector<mqtt::DiscoveryMessage>& messages) {
    QMap<QString, QJsonObject> out;
    for (const mqtt::DiscoveryMessage& m : messages) {
        const auto match = kConfigTopic.match(QString::fromUtf8(m.topic));
        out.insert(match.hasMatch() ? match.captured(1) : QString::fromUtf8(m.topic),
                   QJsonDocument::fromJson(m.payload).object());
    }
    return out;
}

// The last message of each topic, as a late subscriber would see it.
QMap<QString, QByteArray> lastPayloads(const MqttSubscriber& s) {
    QMap<QString, QByteArray> out;
    for (const MqttSubscriber::Message& m : s.messages())
        out.insert(m.topic, m.payload);
    return out;
}

QStringList pollArgs(const QString& port, const QString& stations, const QString& url) {
    return {"--port",     port,  "--addr", stations, "--timeout",     "100",    "poll",
            "--interval", "200", "--mqtt", url,      "--mqtt-prefix", "site/a", "--ha-discovery"};
}

} // namespace

class TestHaDiscovery : public QObject {
    Q_OBJECT

private slots:
    // Each entity of a station: the documented fields, its device class,
    // unit and precision, its state topic, availability from both topics.
    void configs_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("stateTopic");
        QTest::addColumn<QString>("deviceClass");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("stateClass");
        QTest::addColumn<int>("precision");
        QTest::addColumn<bool>("diagnostic");
        // Illuminance is whole lux; the others come in hundredths.
        QTest::newRow("illuminance") << "7_illuminance"
                                     << "site/a/7/illuminance"
                                     << "illuminance"
                                     << "lx"
                                     << "measurement" << 0 << false;
        QTest::newRow("temperature") << "7_temperature"
                                     << "site/a/7/temperature"
                                     << "temperature"
                                     << "°C"
                                     << "measurement" << 2 << false;
        QTest::newRow("humidity") << "7_humidity"
                                  << "site/a/7/humidity"
                                  << "humidity"
                                  << "%"
                                  << "measurement" << 2 << false;
        QTest::newRow("wind") << "7_wind"
                              << "site/a/7/wind"
                              << "wind_speed"
                              << "m/s"
                              << "measurement" << 2 << false;
        QTest::newRow("round trip") << "7_rtt"
                                    << "site/a/7/rtt"
                                    << "duration"
                                    << "ms"
                                    << "measurement" << 1 << true;
        QTest::newRow("failed polls") << "7_failed_polls"
                                      << "site/a/7/failed_polls"
                                      << ""
                                      << ""
                                      << "total_increasing" << 0 << true;
    }

    void configs() {
        QFETCH(QString, object);
        QFETCH(QString, stateTopic);
        QFETCH(QString, deviceClass);
        QFETCH(QString, unit);
        QFETCH(QString, stateClass);
        QFETCH(int, precision);
        QFETCH(bool, diagnostic);
        const auto all = mqtt::discoveryConfigs(settings(), {7, QStringLiteral("Greenhouse")});
        QCOMPARE(all.size(), std::size_t(6));
        for (const mqtt::DiscoveryMessage& m : all)
            QVERIFY2(kConfigTopic.match(QString::fromUtf8(m.topic)).hasMatch(), m.topic);
        const QMap<QString, QJsonObject> configs = configsByObject(all);
        QVERIFY2(configs.contains(object), qPrintable(configs.keys().join(' ')));
        const QJsonObject c = configs[object];
        const QStringList faults = configFaults(c);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(", ")));
        QCOMPARE(c["state_topic"].toString(), stateTopic);
        QCOMPARE(c["device_class"].toString(), deviceClass);
        QCOMPARE(c["unit_of_measurement"].toString(), unit);
        QCOMPARE(c["state_class"].toString(), stateClass);
        QCOMPARE(c["suggested_display_precision"].toInt(-1), precision);
        QCOMPARE(c["entity_category"].toString(), diagnostic ? "diagnostic" : "");
        QCOMPARE(c["unique_id"].toString(), "sensortool_site_a_" + object);
        QCOMPARE(c["device"]["name"].toString(), "Greenhouse (7, /dev/ttyUSB0)");
        QCOMPARE(c["device"]["identifiers"][0].toString(), "sensortool_site_a_7");
        QCOMPARE(c["availability_mode"].toString(), "all");
        QCOMPARE(c["availability"][0]["topic"].toString(), "site/a/bridge/status");
        QCOMPARE(c["availability"][1]["topic"].toString(), "site/a/7/availability");
    }

    // The checker above finds the faults it is there for.
    void checkerFindsFaults_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key removed
        QTest::addColumn<QString>("fault");
        QTest::newRow("no state topic")
            << "state_topic" << QJsonValue(QJsonValue::Undefined) << "state_topic";
        QTest::newRow("no unique id")
            << "unique_id" << QJsonValue(QJsonValue::Undefined) << "unique_id";
        QTest::newRow("unit of another class")
            << "unit_of_measurement" << QJsonValue("lx") << "unit_of_measurement for temperature";
        QTest::newRow("bad mode") << "availability_mode" << QJsonValue("both")
                                  << "availability_mode";
        QTest::newRow("identifiers not a list")
            << "device" << QJsonValue(QJsonObject{{"ids", "x"}}) << "device.identifiers";
    }

    void checkerFindsFaults() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, fault);
        QJsonObject c =
            configsByObject(mqtt::discoveryConfigs(settings(), {7, {}}))["7_temperature"];
        QVERIFY(configFaults(c).isEmpty());
        if (value.isUndefined())
            c.remove(key);
        else
            c[key] = value;
        QVERIFY2(configFaults(c).contains(fault), qPrintable(configFaults(c).join(", ")));
    }

    void ids_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("plain") << "sensors" << QByteArray("sensors");
        QTest::newRow("levels") << "site/a" << QByteArray("site_a");
        QTest::newRow("kept") << "Hall-2_b" << QByteArray("Hall-2_b");
        QTest::newRow("blank and dot") << "hall 2.b" << QByteArray("hall_2_b");
        QTest::newRow("not ascii") << "车间/温室" << QByteArray("_____");
    }

    void ids() {
        QFETCH(QString, text);
        QFETCH(QByteArray, id);
        QCOMPARE(mqtt::discoveryId(text), id);
        mqtt::PublisherSettings s = settings();
        s.prefix = text;
        for (const mqtt::DiscoveryMessage& m : mqtt::discoveryConfigs(s, {12, {}})) {
            QVERIFY2(kConfigTopic.match(QString::fromUtf8(m.topic)).hasMatch(), m.topic);
            QCOMPARE(mqtt::discoveryAddress(s, m.topic), std::optional<int>(12));
        }
    }

    void deviceNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QString>("device");
        QTest::newRow("named, bus") << "Greenhouse"
                                    << "COM3"
                                    << "Greenhouse (7, COM3)";
        QTest::newRow("named") << "Greenhouse"
                               << ""
                               << "Greenhouse (7)";
        QTest::newRow("bus") << ""
                             << "tcp://10.0.0.5:502"
                             << "Station 7 (tcp://10.0.0.5:502)";
        QTest::newRow("neither") << "  "
                                 << ""
                                 << "Station 7";
    }

    void deviceNames() {
        QFETCH(QString, name);
        QFETCH(QString, bus);
        QFETCH(QString, device);
        QCOMPARE(mqtt::discoveryDeviceName({7, name}, bus), device);
    }

    // Another bus's configs and other topics are not this bus's.
    void foreignTopicsAreNoStation() {
        const mqtt::PublisherSettings s = settings();
        QCOMPARE(mqtt::discoveryAddress(s, "homeassistant/sensor/sensortool_site_b/3_wind/config"),
                 std::nullopt);
        QCOMPARE(mqtt::discoveryAddress(s, "homeassistant/sensor/sensortool_site_a/x_wind/config"),
                 std::nullopt);
        QCOMPARE(mqtt::discoveryAddress(s, "site/a/3/wind"), std::nullopt);
    }

    // The whole path: two runs of the command line, the second without
    // station 11 and with 5 and 9 added (9 never answers).
    void pollAnnouncesStations() {
        QTemporaryDir dir;
        MqttBroker mosquitto(dir.path());
        QVERIFY(mosquitto.start());
        SimProcess sim(dir.path(), 1, {"--stations", "3,5", "--values", "1234,25.3,45.6,3.2"});
        QVERIFY(sim.isRunning());
        const QString port = dir.filePath("ports/COM1");

        {
            QProcess first;
            first.start(kCli, pollArgs(port, "3,11", mosquitto.url()) << "--count"
                                                                      << "2");
            QVERIFY(first.waitForFinished(kWaitMs));
            QCOMPARE(first.exitCode(), 4); // station 11 never answered
        }
        {
            MqttSubscriber before(mosquitto.port(), "homeassistant/#");
            QTRY_COMPARE_WITH_TIMEOUT(before.messages().size(), 12, kWaitMs);
        }

        MqttSubscriber live(mosquitto.port(), "site/a/#");
        MqttSubscriber watch(mosquitto.port(), "homeassistant/#");
        QTRY_VERIFY_WITH_TIMEOUT(live.subscribed() && watch.subscribed(), kWaitMs);
        QProcess cli;
        cli.start(kCli, pollArgs(port, "3,5,9", mosquitto.url()) << "--mqtt-client-id"
                                                                 << "bus-a");
        QVERIFY(cli.waitForStarted());
        // Every channel of both answering stations read, 9 counted as failing.
        QTRY_VERIFY_WITH_TIMEOUT(live.payloads("site/a/5/wind").contains("3.2") &&
                                     live.payloads("site/a/3/rtt").size() >= 2 &&
                                     !live.payloads("site/a/9/failed_polls").isEmpty() &&
                                     live.payloads("site/a/9/failed_polls").last() != "0",
                                 kWaitMs);
        // Station 11's configs, left by the first run, are cleared.
        const auto cleared = [&watch] {
            int n = 0;
            const QMap<QString, QByteArray> last = lastPayloads(watch);
            for (auto it = last.begin(); it != last.end(); ++it)
                n += it.key().contains("/11_") && it.value().isEmpty();
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(cleared(), 6, kWaitMs);
        const QMap<QString, QByteArray> running = lastPayloads(live);
        QCOMPARE(running.value("site/a/bridge/status"), "online");

        MqttSubscriber configs(mosquitto.port(), "homeassistant/#");
        QTRY_COMPARE_WITH_TIMEOUT(configs.messages().size(), 18, kWaitMs);
        MqttSubscriber states(mosquitto.port(), "site/a/#");
        QTRY_VERIFY_WITH_TIMEOUT(states.messages().size() >= 3 * 6, kWaitMs);
        const QMap<QString, QByteArray> retained = lastPayloads(states);

        const QMap<QString, QByteArray> expected = {{"illuminance", "1234"},
                                                    {"temperature", "25.3"},
                                                    {"humidity", "45.6"},
                                                    {"wind", "3.2"}};
        QSet<QString> uniqueIds;
        QSet<int> stations;
        for (const MqttSubscriber::Message& m : configs.messages()) {
            QVERIFY2(m.retained, qPrintable(m.topic));
            const auto match = kConfigTopic.match(m.topic);
            QVERIFY2(match.hasMatch(), qPrintable(m.topic));
            const QJsonObject c = QJsonDocument::fromJson(m.payload).object();
            const QStringList faults = configFaults(c);
            QVERIFY2(faults.isEmpty(), qPrintable(m.topic + ": " + faults.join(", ")));
            uniqueIds.insert(c["unique_id"].toString());
            const int station = match.captured(1).section('_', 0, 0).toInt();
            stations.insert(station);
            const QString key = c["state_topic"].toString().section('/', 3);
            QCOMPARE(c["state_topic"].toString(),
                     QStringLiteral("site/a/%1/%2").arg(station).arg(key));
            QVERIFY2(c["device"]["name"].toString().endsWith(port + ')'),
                     qPrintable(c["device"]["name"].toString()));
            for (const QJsonValue& a : c["availability"].toArray())
                QVERIFY2(retained.contains(a["topic"].toString()),
                         qPrintable(a["topic"].toString()));
            const QByteArray state = retained.value(c["state_topic"].toString());
            if (station == 9 && key != "failed_polls") {
                QVERIFY2(state.isEmpty(), qPrintable(m.topic + ": " + state)); // never answered
            } else if (expected.contains(key)) {
                QCOMPARE(state, expected[key]);
            } else {
                bool number = false;
                const double v = state.toDouble(&number);
                QVERIFY2(number && v >= 0, qPrintable(key + ": " + state));
                if (key == "failed_polls")
                    QCOMPARE(v > 0, station == 9);
            }
        }
        QCOMPARE(uniqueIds.size(), 18);
        QCOMPARE(stations, (QSet<int>{3, 5, 9}));
        QCOMPARE(retained.value("site/a/3/availability"), "online");
        // The id given, with a session the broker keeps.
        QVERIFY2(mosquitto.log().contains(" as bus-a (p5, c0,"), qPrintable(mosquitto.log()));

        // The tool stops: its status, which every entity's availability
        // takes, says offline.
        cli.terminate();
        QVERIFY(cli.waitForFinished(kWaitMs));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        MqttSubscriber after(mosquitto.port(), "site/a/bridge/status");
        QTRY_COMPARE_WITH_TIMEOUT(after.payloads("site/a/bridge/status"),
                                  QList<QByteArray>{"offline"}, kWaitMs);
    }
};

QTEST_MAIN(TestHaDiscovery)
#include "tst_hadiscovery.moc"
