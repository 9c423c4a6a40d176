// SPDX-License-Identifier: GPL-3.0-or-later
// sensorsim as a bus of several stations and as a sensor held to its rate,
// seen from the far end of its pseudo-terminal by sensortool-cli and mbpoll.
#include "clirun.h"
#include "sensormodel.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTest>

#ifndef SENSORSIM_PATH
#error "SENSORSIM_PATH must name the sensorsim binary"
#endif

namespace {

// Three stations with values of their own: 1, 7 and 12.
const QStringList kBus = {"--stations", "1,7,12",          "--values", "1=100,20,50,1",
                          "--values",   "7=200,21.5,51,2", "--values", "12=300,-3,52,3"};

// What mbpoll reads: its exit code and the registers it printed.
struct Poll {
    // Stays -1 when mbpoll crashed, never started or ran past its 15 s, so a caller's test for 0
    // fails in those cases too.
    int code = -1;
    QStringList registers;
};

// Reads four holding registers once, with a reply timeout of 1 s. Without -0 mbpoll counts
// references from 1, so -r 1 is register 0 on the wire, the same start the tool's own read uses.
Poll mbpoll(const QString& device, int address, int baud) {
    Poll r;
    QProcess mb;
    mb.start("mbpoll", {"-m", "rtu", "-a", QString::number(address), "-b", QString::number(baud),
                        "-P", "none", "-t", "4", "-r", "1", "-c", "4", "-o", "1", "-1", device});
    // A run that could not start ends here too. The QProcess destructor kills an mbpoll still
    // running, so it does not keep the port from the next master.
    if (!mb.waitForFinished(15000))
        return r;
    r.code = mb.exitStatus() == QProcess::NormalExit ? mb.exitCode() : -1;
    // Takes the number after the bracketed reference at the start of a line. The multiline option
    // lets ^ match at each line; without it only the very start of the output could match.
    const QRegularExpression re(R"(^\[\d+\]:\s+(-?\d+))", QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(QString::fromLocal8Bit(mb.readAllStandardOutput()));
         it.hasNext();)
        r.registers << it.next().captured(1);
    return r;
}

} // namespace

// Each test function builds its own bench, so faults, rates and logs of one row cannot leak into
// the next.
class TestSimStations : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other functions and skips them all when it fails, so a missing
    // mbpoll is reported once and not as a row of failed polls.
    void initTestCase() {
        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            QFAIL("mbpoll is missing: run scripts/setup");
    }

    void everyStationAnswersItsOwnAddress() {
        Bench b(kBus);
        QVERIFY(b.ok());
        const QList<std::pair<int, QJsonArray>> expected = {
            {1, {100, 20, 50, 1}}, {7, {200, 21.5, 51, 2}}, {12, {300, -3, 52, 3}}};
        // The tool reports scaled values, so these are the numbers given to --values, not the raw
        // registers.
        for (const auto& [address, values] : expected) {
            const Run r = b.run({"--addr", QString::number(address), "--json", "read"});
            QCOMPARE(r.code, 0);
            QCOMPARE(jsonLine(r.out)["address"].toInt(), address);
            QCOMPARE(jsonLine(r.out)["values"].toArray(), values);
        }
        // An address no station holds stays silent.
        const Run none = b.run({"--addr", "5", "--timeout", "200", "--json", "read"});
        // Exit code 4 also stands for a bad CRC in the fault rows below, so the verdict is
        // compared as well.
        QCOMPARE(none.code, 4);
        QCOMPARE(jsonLine(none.out)["verdict"].toString(), "timeout");

        // mbpoll reads the same registers from each station.
        const QList<std::pair<int, QStringList>> registers = {
            {1, {"100", "2000", "5000", "100"}},
            {7, {"200", "2150", "5100", "200"}},
            {12, {"300", "65236", "5200", "300"}}}; // mbpoll shows -3.00 °C unsigned
        // Raw registers: the first value goes out as it is, the other three times 100. Station
        // 12's -3 becomes -300, which is 65536 - 300 = 65236 as an unsigned 16-bit number.
        for (const auto& [address, expectedRegisters] : registers) {
            const Poll m = mbpoll(b.port(), address, 9600);
            QCOMPARE(m.code, 0);
            QCOMPARE(m.registers, expectedRegisters);
        }
        QVERIFY(mbpoll(b.port(), 5, 9600).code != 0);
    }

    // Faults by station: ADDR= picks one, a plain value holds for the others.
    void faultsHitTheirOwnStation_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("verdict");
        // All three faults are set on one bus, so each row also shows that a station is not
        // touched by its neighbours' faults.
        const QStringList perStation = {"--drop-every",      "1=1", "--bad-crc-every", "7=1",
                                        "--exception-every", "12=1"};
        QTest::newRow("silent station") << perStation << 1 << 4 << "timeout";
        QTest::newRow("CRC errors") << perStation << 7 << 4 << "crc";
        QTest::newRow("exceptions") << perStation << 12 << 1 << "exception";
        // The plain 1 spoils every reply of stations 1 and 7, while 12=0 switches the fault off
        // for station 12 alone.
        const QStringList plainAndOverride = {"--bad-crc-every", "1,12=0"};
        QTest::newRow("plain value") << plainAndOverride << 7 << 4 << "crc";
        QTest::newRow("override of the plain value") << plainAndOverride << 12 << 0 << "ok";
    }

    void faultsHitTheirOwnStation() {
        QFETCH(QStringList, faults);
        QFETCH(int, address);
        QFETCH(int, code);
        QFETCH(QString, verdict);
        Bench b(kBus + faults);
        QVERIFY(b.ok());
        const Run r =
            b.run({"--addr", QString::number(address), "--timeout", "300", "--json", "read"});
        QCOMPARE(r.code, code);
        QCOMPARE(jsonLine(r.out)["verdict"].toString(), verdict);
        // mbpoll reads the good station and fails on the faulty ones.
        const Poll m = mbpoll(b.port(), address, 9600);
        // Compares whether both masters succeed, not their codes, since mbpoll numbers its
        // failures in its own way.
        QCOMPARE(m.code == 0, code == 0);
        QCOMPARE(m.registers.isEmpty(), code != 0);
    }

    // Several stations answer the address query at once: their replies
    // collide into bytes no master takes for a reply. One station alone is heard.
    void addressQueryCollidesUnlessOneStation() {
        Bench bus(kBus + QStringList{"--log"});
        QVERIFY(bus.ok());
        const Run r = bus.run({"--timeout", "300", "address", "get"});
        QCOMPARE(r.code, 4);
        QTRY_VERIFY(bus.sim().log().contains(u"TX "));
        // The log also holds the request lines. mid(3) drops the "TX " prefix, and fromHex skips
        // the blanks between the bytes.
        const QStringList tx = lines(bus.sim().log()).filter(QRegularExpression("^TX "));
        const QByteArray collided = QByteArray::fromHex(tx.front().mid(3).toLatin1());
        // One reply to the address query is 6 bytes. Three sent one after another would make 18,
        // so a length of 6 shows that they were overlaid.
        QCOMPARE(collided.size(), 6);
        QVERIFY(!sim::SensorModel::crcOk(collided));

        Bench alone({"--stations", "9"});
        QVERIFY(alone.ok());
        const Run one = alone.run({"address", "get"});
        QCOMPARE(one.code, 0);
        QVERIFY2(one.out.contains(u"9"), qPrintable(one.out));
    }

    void refusesWhatNamesNoStation_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // The range 2-4 already holds 3, so the single 3 after it is the duplicate.
        QTest::newRow("an address twice") << QStringList{"--stations", "1,2-4,3"} << "once";
        QTest::newRow("a range backwards") << QStringList{"--stations", "5-2"} << "ranges";
        QTest::newRow("address 248") << QStringList{"--stations", "1,248"} << "1..247";
        QTest::newRow("a fault for no station")
            << QStringList{"--stations", "1,7", "--drop-every", "5=1"} << "names no station";
        QTest::newRow("values for no station")
            << QStringList{"--stations", "1", "--values", "2=1,2,3,4"} << "names no station";
        QTest::newRow("with --address")
            << QStringList{"--stations", "1", "--address", "3"} << "--stations names every station";
        QTest::newRow("a bad count")
            << QStringList{"--stations", "1", "--drop-every", "1=x"} << "'x' is not";
    }

    // Runs the binary without a bench, because here it has to end by itself. Arguments wrongly
    // accepted would leave it running, and the wait of 5 s would fail.
    void refusesWhatNamesNoStation() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        QProcess sim;
        sim.start(QStringLiteral(SENSORSIM_PATH), args);
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(sim.readAllStandardOutput().isEmpty()); // no device was opened
        const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
        QVERIFY2(err.contains(reason), qPrintable(err));
    }

    // A sensor held to 9600: a master at another rate is never heard.
    void wrongRateGetsNoValidReply() {
        Bench b({"--address", "3", "--baud", "9600", "--strict-baud", "--log"});
        QVERIFY(b.ok());
        const Run wrong =
            b.run({"--baud", "19200", "--addr", "3", "--timeout", "300", "--json", "read"});
        QCOMPARE(wrong.code, 4);
        const QString verdict = jsonLine(wrong.out)["verdict"].toString();
        // The verdict depends on what, if anything, comes back at the wrong rate, so three
        // outcomes count as a miss.
        QVERIFY2(QStringList({"timeout", "crc", "short"}).contains(verdict), qPrintable(verdict));
        // The lost request is logged with the master's rate: station 3, function 3, four registers
        // from 0.
        QTRY_VERIFY(b.sim().log().contains(u"LOST 19200 03 03 00 00 00 04"));
        // Must come before the read at 9600, which is heard and would put an RX line in the log.
        QVERIFY(requestsLogged(b.sim()).isEmpty());

        // The same sensor answers once the rate fits, so the failure above came from the rate
        // alone.
        const Run right = b.run({"--baud", "9600", "--addr", "3", "--json", "read"});
        QCOMPARE(right.code, 0);
        QCOMPARE(jsonLine(right.out)["verdict"].toString(), "ok");

        QVERIFY(mbpoll(b.port(), 3, 19200).code != 0);
        const Poll m = mbpoll(b.port(), 3, 9600);
        QCOMPARE(m.code, 0);
        QCOMPARE(m.registers.size(), 4);
    }

    // 14400 has no Bxxx constant: the sensor reads the rate as a number.
    void scanOverRatesFindsTheSensorAtItsOwn_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("scanned");
        QTest::newRow("9600") << 9600 << "9600,19200";
        QTest::newRow("14400") << 14400 << "9600,14400,19200";
    }

    void scanOverRatesFindsTheSensorAtItsOwn() {
        QFETCH(int, rate);
        QFETCH(QString, scanned);
        Bench b({"--address", "3", "--baud", QString::number(rate), "--strict-baud"});
        QVERIFY(b.ok());
        // Addresses stop at 4 to keep the scan short while still passing station 3.
        const Run r = b.run({"--json", "scan", "--to", "4", "--bauds", scanned});
        QCOMPARE(r.code, 0);
        const QStringList l = lines(r.out);
        // A single line means that the other rates in the list produced no false find.
        QCOMPARE(l.size(), 1);
        QCOMPARE(jsonLine(l[0])["address"].toInt(), 3);
        QCOMPARE(jsonLine(l[0])["baud"].toInt(), rate);
    }

    // What the sensor sends on its own (mode 2) reaches a master at another
    // rate as framing garbage, a master at its rate as the upload.
    void uploadsAtTheWrongRateArriveGarbled() {
        Bench b({"--address", "3", "--baud", "9600", "--strict-baud", "--mode", "2", "--values",
                 "100,20,50,1"});
        QVERIFY(b.ok());
        // Address 3, function 3, 6 data bytes: 0x0064 = 100, 0x07D0 = 2000 (20.00) and 0x1388 =
        // 5000 (50.00). The fourth value is not part of an upload. With the CRC it is 11 bytes.
        const QByteArray upload =
            sim::SensorModel::withCrc(QByteArray::fromHex("03 03 06 0064 07D0 1388"));
        // The port is local to the pass, so it is closed before the next rate opens the device.
        for (const int rate : {19200, 9600}) {
            QSerialPort port(b.port());
            port.setBaudRate(rate);
            QVERIFY(port.open(QIODevice::ReadOnly));
            QByteArray got;
            if (rate == 9600) {
                // The condition is evaluated again on each try, and += keeps what earlier tries
                // read, so an upload split over several reads is still found.
                QTRY_VERIFY_WITH_TIMEOUT((got += port.readAll()).contains(upload), 5000);
                continue;
            }
            // Two uploads' time at least.
            QTRY_VERIFY_WITH_TIMEOUT((got += port.readAll()).size() >= 2 * upload.size(), 5000);
            // At least 22 bytes are in hand. Any 21 bytes in a row from back-to-back 11-byte
            // uploads would hold a whole one, so an ungarbled stream would be caught.
            QVERIFY2(!got.contains(upload), got.toHex(' ').constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestSimStations)
#include "tst_simstations.moc"
