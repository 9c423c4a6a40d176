// The virtual sensor: its replies checked by an independent master (mbpoll,
// built on libmodbus), and the cases a master rarely provokes checked on the
// device model directly.
#include "sensormodel.h"
#include "simprocess.h"

#include "hexbytes.h"
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QTest>

namespace {

// Runs mbpoll once against a device; returns its output, empty on failure.
QString mbpoll(const QString& device, const QStringList& args, const QStringList& write = {}) {
    // With -t 4 and -0 mbpoll reads holding registers counted from 0; -1 polls once and -o 2 gives
    // up on a reply after two seconds. Values placed after the device turn the call into a write.
    QProcess p;
    p.start("mbpoll",
            QStringList{"-m", "rtu", "-b", "9600", "-P", "none", "-t", "4", "-0", "-1", "-o", "2"} +
                args + QStringList{device} + write);
    if (!p.waitForFinished(15000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QStringList registers(const QString& out) {
    QStringList values;
    // MultilineOption lets ^ match at the start of each output line. The first, unsigned number is
    // captured, so a register holding -1050 comes back as 64486.
    const QRegularExpression re(R"(^\[\d+\]:\s+(\d+))", QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(out); it.hasNext();)
        values << it.next().captured(1);
    return values;
}

} // namespace

class TestSensorSim : public QObject {
    Q_OBJECT
private slots:
    void mbpollAgrees() {
        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            QFAIL("mbpoll is missing: run scripts/setup");
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, {"--values", "4660,-10.5,60,0.02", "--address", "3"});
        QVERIFY(sim.isRunning());
        const QString dev = dir.filePath("ports/COM1");
        // Illuminance goes unscaled, the other three values times 100: -10.5 becomes -1050, sent
        // as 65536 - 1050 = 64486, and 0.02 becomes 2. The 10000 in register 4 is a coefficient of
        // 1.0.
        QCOMPARE(registers(mbpoll(dev, {"-a", "3", "-r", "0", "-c", "7"})),
                 QStringList({"4660", "64486", "6000", "2", "10000", "1", "1"}));
        // Settings are written at other addresses than they are read from: 2564 (0A04) reads back
        // at register 4, 2566 (0A06) at register 6. 12000 means 1.2, hence 4660 * 1.2 = 5592
        // below.
        QVERIFY(!mbpoll(dev, {"-a", "3", "-r", "2564"}, {"12000"}).isEmpty());
        QVERIFY(!mbpoll(dev, {"-a", "3", "-r", "2566"}, {"30"}).isEmpty());
        QCOMPARE(registers(mbpoll(dev, {"-a", "3", "-r", "4", "-c", "3"})),
                 QStringList({"12000", "1", "30"}));
        // The coefficient scales the illuminance.
        QCOMPARE(registers(mbpoll(dev, {"-a", "3", "-r", "0", "-c", "1"})), QStringList{"5592"});
        // Another address gets no answer: mbpoll times out and fails.
        QVERIFY(mbpoll(dev, {"-a", "4", "-r", "0", "-c", "1"}).isEmpty());
    }

    void replies_data() {
        // clang-format off
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("address query FA 25 01 01 ..") << hexBytes("FA 25 02 00 00 01 99 FE") << hexBytes("FA 25 01 01 E1 67");
        // The confirmation already carries the new address 05 and is no echo of the request.
        QTest::newRow("address change 01 -> 05") << hexBytes("01 06 0B 00 00 05 4B ED") << hexBytes("05 06 01 05 21 7A");
        QTest::newRow("write mode echoes") << hexBytes("01 06 0A 05 00 02 1B D2") << hexBytes("01 06 0A 05 00 02 1B D2");
        // The request covers registers 6 and 7. 83 is function 03 with its high bit set.
        QTest::newRow("read past register 6: exception 83 02") << hexBytes("01 03 00 06 00 02 24 0A") << hexBytes("01 83 02 C0 F1");
        QTest::newRow("address 36 refused: exception 86 03") << hexBytes("01 06 0B 00 00 24 8B F5") << hexBytes("01 86 03 02 61");
        QTest::newRow("unknown function: silence") << hexBytes("01 04 00 00 00 01 31 CA") << QByteArray();
        QTest::newRow("other address: silence") << hexBytes("02 03 00 00 00 04 44 3A") << QByteArray();
        // clang-format on
    }
    void replies() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        // A fresh model for each row keeps the address change in one row from affecting the next.
        sim::SensorModel model;
        // A mistyped request would also be met with silence, so its CRC is checked first;
        // otherwise the two silent rows could pass for the wrong reason.
        QVERIFY(sim::SensorModel::crcOk(request));
        const QByteArray got = model.handle(request);
        QCOMPARE(got.toHex(' ').toUpper(), reply.toHex(' ').toUpper());
        if (!got.isEmpty())
            QVERIFY(sim::SensorModel::crcOk(got));
    }

    void upload() {
        sim::SensorModel model;
        model.pin({100, 25.3, 50, 1});
        const QByteArray up = model.upload();
        QCOMPARE(up.size(), 11);
        // Three registers make 6 data bytes, and 3 + 6 + 2 CRC bytes give 11. 25.3 travels as 2530
        // = 09 E2 and 50 as 5000 = 13 88; the fourth pinned value is not sent.
        QCOMPARE(up.first(9), hexBytes("01 03 06 00 64 09 E2 13 88"));
        QVERIFY(sim::SensorModel::crcOk(up));
    }

    void driftStaysPlausible() {
        sim::SensorModel model(42);
        for (double t = 0; t < 1200; t += 7) {
            model.advance(t);
            const auto r = model.measurementRegisters();
            // Without the signed cast -1.00 ℃, sent as 65436, would read as 654.36.
            const double celsius = static_cast<std::int16_t>(r[1]) / 100.0;
            QVERIFY(celsius > -5 && celsius < 40);
            QVERIFY(r[2] <= 10000);
            QVERIFY(r[3] < 2000);
        }
    }
};

QTEST_GUILESS_MAIN(TestSensorSim)
#include "tst_sensorsim.moc"
