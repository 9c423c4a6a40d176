// SPDX-License-Identifier: GPL-3.0-or-later
// Every reading the tool writes as JSON against its one schema (docs/reading.schema.json):
// the command line's read, poll and scan, the MQTT json topic and the commissioning record's
// reading, for good readings and failed ones. The schema is checked by python3-jsonschema, an
// implementation that is not ours.
#include "clirun.h"
#include "mqttbroker.h"
#include "schemacheck.h"

#include <QFile>
#include <QTest>

namespace {

// The values stand in channel order: illuminance, temperature, humidity, wind. Rows that need a
// fault add their options to this list, and the command lines use the same address 3.
const QStringList kPinned = {"--values", "1234,25.3,45.6,3.2", "--address", "3"};

} // namespace

// The tests run the real program against a simulated device and hand its output to schemaFaults(),
// which returns an empty text when there is nothing to complain about. That makes the first test
// the ground of the others: a checker that accepted everything would let them all pass.
class TestJsonShape : public QObject {
    Q_OBJECT
private slots:
    // The checker itself tells a reading of another shape.
    void checkerRefusesOtherShapes_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("values as strings") << QByteArray(
            R"({"time":"2026-12-31T09:15:02.125+08:00","address":1,)"
            R"("values":["1","2","3","4"],"error_readings":[],"registers":[],"verdict":"ok",)"
            R"("exception_code":null,"rtt_ms":1.0})");
        // The array has a fixed place for each of the four channels. A channel without a value
        // must be null in its place, since leaving it out would shift the ones after it.
        QTest::newRow("channel dropped")
            << QByteArray(R"({"time":"2026-12-31T09:15:02.125+08:00","address":1,)"
                          R"("values":[1,2],"error_readings":[],"registers":[],"verdict":"ok",)"
                          R"("exception_code":null,"rtt_ms":1.0})");
        QTest::newRow("no exception_code") << QByteArray(
            R"({"time":"2026-12-31T09:15:02.125+08:00","address":1,)"
            R"("values":[1,2,3,null],"error_readings":[],"registers":[],"verdict":"ok",)"
            R"("rtt_ms":1.0})");
        // A null exception_code is right for a good reading, but not together with the verdict
        // "exception". The schema has to tie the two keys together, and likewise for "gateway"
        // below.
        QTest::newRow("exception without its code")
            << QByteArray(R"({"time":"2026-12-31T09:15:02.125+08:00","address":1,)"
                          R"("values":[null,null,null,null],"error_readings":[],"registers":[],)"
                          R"("verdict":"exception","exception_code":null,"rtt_ms":1.0})");
        QTest::newRow("gateway without its code")
            << QByteArray(R"({"time":"2026-12-31T09:15:02.125+08:00","address":1,)"
                          R"("values":[null,null,null,null],"error_readings":[],"registers":[],)"
                          R"("verdict":"gateway","exception_code":null,"rtt_ms":1.0})");
        // Two values are null and their registers hold 65535, but the error_readings key is
        // absent, so a reader could not tell why they are null.
        QTest::newRow("error readings not named")
            << QByteArray(R"({"time":"2026-12-31T09:15:02.125+08:00","address":1,)"
                          R"("values":[1,null,3,null],"registers":[1,65535,300,65535],)"
                          R"("verdict":"ok","exception_code":null,"rtt_ms":1.0})");
        // 65535 is a real value on the illuminance channel, which has no error reading. Neither
        // its name in the list nor this explanation for a null may pass.
        QTest::newRow("illuminance named an error reading")
            << QByteArray(R"({"time":"2026-12-31T09:15:02.125+08:00","address":1,)"
                          R"("values":[null,2,3,4],"error_readings":["illuminance"],)"
                          R"("registers":[65535,200,300,400],"verdict":"ok",)"
                          R"("exception_code":null,"rtt_ms":1.0})");
        QTest::newRow("time without offset") << QByteArray(
            R"({"time":"2026-12-31T09:15:02","address":1,)"
            R"("values":[1,2,3,null],"error_readings":[],"registers":[],"verdict":"ok",)"
            R"("exception_code":null,"rtt_ms":1.0})");
    }
    void checkerRefusesOtherShapes() {
        QFETCH(QByteArray, document);
        // The checker takes one document per line, hence the line end.
        QVERIFY(!schemaFaults(document + '\n').isEmpty());
    }

    // read and poll, good and failed, and the scan's lines (a reading with keys of its own).
    void commandLineReadings_data() {
        // sim configures the simulated device, args is the command line under test, and lines is
        // the number of JSON lines expected. Failed readings count too: each still gives its line.
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("lines");
        QTest::newRow("read") << kPinned << QStringList{"--addr", "3", "--json", "read"} << 1;
        QTest::newRow("read, exception") << kPinned + QStringList{"--exception-every", "1"}
                                         << QStringList{"--addr", "3", "--json", "read"} << 1;
        // "error" in the second and fourth place makes the temperature and wind channels report
        // their error reading; the exchange itself succeeds.
        QTest::newRow("read, error readings")
            << QStringList{"--values", "812,error,50,error", "--address", "3"}
            << QStringList{"--addr", "3", "--json", "read"} << 1;
        QTest::newRow("read, gateway 0B")
            << kPinned + QStringList{"--exception-every", "1", "--exception-code", "0B"}
            << QStringList{"--addr", "3", "--json", "read"} << 1;
        // The device drops each request, so only the timeout ends the read. It is set to 100 here,
        // and a line must still be written.
        QTest::newRow("read, silent")
            << kPinned + QStringList{"--drop-every", "1"}
            << QStringList{"--addr", "3", "--timeout", "100", "--json", "read"} << 1;
        // Two of the four replies have a bad CRC. The poll must go on after them and count them,
        // giving four lines and not two.
        QTest::newRow("poll, every other CRC bad")
            << kPinned + QStringList{"--bad-crc-every", "2"}
            << QStringList{"--addr", "3", "--json", "poll", "--interval", "50", "--count", "4"}
            << 4;
        QTest::newRow("poll, error readings")
            << QStringList{"--values", "812,error,error,error", "--address", "3"}
            << QStringList{"--addr", "3", "--json", "poll", "--interval", "50", "--count", "2"}
            << 2;
        // Addresses 2 to 4 are tried at one baud rate, but the device answers only at 3. Addresses
        // that stay silent give no line, so one is expected.
        QTest::newRow("scan") << kPinned << QStringList{"--json", "scan", "--from",  "2",
                                                        "--to",   "4",    "--bauds", "9600"}
                              << 1;
    }
    void commandLineReadings() {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, args);
        QFETCH(int, lines);
        Bench b(sim);
        QVERIFY(b.ok());
        const Run r = b.run(args);
        // Only the end of the run is required, not exit code 0, because several rows read from a
        // failing device.
        QVERIFY2(r.finished, qPrintable(r.err));
        // The qualifier is needed: the fetched variable lines hides the helper function of that
        // name. The count finds a missing line, which checking the lines that are present cannot.
        QCOMPARE(::lines(r.out).size(), lines);
        const QString faults = schemaFaults(r.out.toUtf8());
        QVERIFY2(faults.isEmpty(), qPrintable(faults + "\n" + r.out));
    }

    void recordReading_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::newRow("pinned") << kPinned;
        QTest::newRow("error readings")
            << QStringList{"--values", "812,error,50,error", "--address", "3"};
    }
    void recordReading() {
        QFETCH(QStringList, sim);
        Bench b(sim);
        QVERIFY(b.ok());
        const QString file = b.path("record.json");
        const Run r = b.run({"--addr", "3", "record", file});
        // Unlike above, the exit code must be 0, also for the row with error readings: the device
        // answered, so the record can be written.
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One line for the checker: the record is written indented.
        const QByteArray compact =
            QJsonDocument::fromJson(f.readAll()).toJson(QJsonDocument::Compact);
        // Only the object under /reading is checked against the schema, not the record around it.
        const QString faults = schemaFaults(compact + '\n', QStringLiteral("/reading"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }

    void mqttReadings() {
        // Declared before the broker, so that the directory is removed only after the broker using
        // it is gone.
        QTemporaryDir dir;
        MqttBroker broker(dir.path());
        QVERIFY(broker.start());
        MqttSubscriber sub(broker.port(), QStringLiteral("shape/3/json"));
        // The subscription must stand before the poll starts, or the first readings could be
        // published with nobody listening.
        QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 10000);
        // Every other reading refused, the others with error readings.
        Bench b(QStringList{"--values", "812,error,50,error", "--address", "3", "--exception-every",
                            "2"});
        QVERIFY(b.ok());
        // The topic subscribed to above is made of this prefix, the address 3 and "json"; change
        // them together.
        const Run r = b.run({"--addr", "3", "poll", "--interval", "50", "--count", "4", "--mqtt",
                             broker.url(), "--mqtt-prefix", "shape"});
        QVERIFY2(r.finished, qPrintable(r.err));
        // Delivery through the broker can lag behind the end of the program, so the four messages
        // are waited for.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(QStringLiteral("shape/3/json")).size(), 4, 10000);
        QByteArray documents;
        for (const QByteArray& payload : sub.payloads(QStringLiteral("shape/3/json")))
            documents += payload + '\n';
        // These two checks prove that both a refused reading and one with error readings are among
        // the documents. Four plain good readings would satisfy the schema as well.
        QVERIFY(documents.contains("\"exception_code\":4"));
        QVERIFY(documents.contains(R"("error_readings":["temperature","wind"])"));
        const QString faults = schemaFaults(documents);
        QVERIFY2(faults.isEmpty(), qPrintable(faults + "\n" + documents));
    }
};

// An application object without a GUI is enough: waiting for the broker's messages needs an event
// loop, but no window.
QTEST_GUILESS_MAIN(TestJsonShape)
#include "tst_jsonshape.moc"
