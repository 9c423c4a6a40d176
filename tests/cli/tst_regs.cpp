// SPDX-License-Identifier: GPL-3.0-or-later
// Any register, any function from the command line: regs read, regs write
// and raw against the libmodbus reference server (Modbus TCP, a general
// slave with holding and input registers, coils and discrete inputs) and
// against sensorsim on a pseudo-terminal, directly and through socat as RTU
// over TCP. Known values are written and read back in every type and word
// order; the words on the line are checked against values worked out apart
// from the tool.
#include "clirun.h"
#include "hexbytes.h"
#include "linepeers.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

namespace {

// The simulator gets fixed readings, so the expected words can be written out: 1234 stays 1234 in
// register 0, and 25.3, 45.6 and 3.2 become 2530, 4560 and 320 in registers 1 to 3. The tests that
// call requestsLogged() depend on --log.
const QStringList kPinned = {"--values", "1234,25.3,45.6,3.2", "--log"};

// The JSON object of a run that wrote one.
QJsonObject onlyObject(const Run& r) {
    // Output of no line, or of more than one, gives an empty object, so a later comparison with an
    // expected value fails instead of reading some other line.
    const QStringList l = lines(r.out);
    return l.size() == 1 ? jsonLine(l.front()) : QJsonObject();
}

// The words keep the order of the "raw" array. A missing array gives an empty list and an entry
// that is no number gives 0, so either shows up as a mismatch in the caller's comparison.
QList<int> rawWords(const QJsonObject& value) {
    QList<int> words;
    for (const QJsonValue& w : value.value("raw").toArray())
        words << w.toInt();
    return words;
}

QString why(const Run& r) {
    // Output and errors go in through one two-argument arg() call, which replaces both places in a
    // single pass. With two chained calls, a "%3" printed by the tool would itself be taken for a
    // place to fill.
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(r.code).arg(r.out, r.err);
}

} // namespace

// The class holds no state: a test that needs a server or a simulator starts its own, so registers
// written by one test or data row are not seen by the next. QTest pairs each function with the one
// of the same name ending in _data and runs it once per row.
class TestRegs : public QObject {
    Q_OBJECT

private:
    Run cli(const ModbusServer& server, const QStringList& args) {
        // The port goes before the test's own arguments, so these may begin with global options
        // such as --json as well as with a command.
        return runCli(QStringList{"--port", server.url()} + args);
    }

private slots:
    // Function x type x word order x a known value: written to holding
    // registers (6 for one word, 16 for two), read back by function 3 and,
    // mirrored by the server, by function 4.
    void typedReadBack_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("words"); // as they lie in the registers
        QTest::addColumn<QString>("shown");    // the value read back
        QTest::addColumn<QString>("function");
        // "big" puts the high word in the lower register and "little" the low word; the bytes
        // within a word stay as they are. So s32 -100000, which is 0xFFFE7960, lies as 0x7960,
        // 0xFFFE in little order, and f32 21.5, which is 0x41AC0000, as 0x0000, 0x41AC. "shown"
        // differs from "value" where the input notation is not the output's: u16 0x0A04 reads back
        // as 2564.
        const struct {
            const char* type;
            const char* order;
            const char* value;
            QList<int> words;
            const char* shown;
        } rows[] = {
            {"u16", "big", "65534", {0xFFFE}, "65534"},
            {"s16", "big", "-2", {0xFFFE}, "-2"},
            {"hex", "big", "0xA001", {0xA001}, "0xA001"},
            {"u16", "big", "0x0A04", {0x0A04}, "2564"},
            {"bits", "big", "1000000000000101", {0x8005}, "1000000000000101"},
            {"u32", "big", "305419896", {0x1234, 0x5678}, "305419896"},
            {"u32", "little", "305419896", {0x5678, 0x1234}, "305419896"},
            {"s32", "big", "-2", {0xFFFF, 0xFFFE}, "-2"},
            {"s32", "little", "-100000", {0x7960, 0xFFFE}, "-100000"},
            {"f32", "big", "1.5", {0x3FC0, 0x0000}, "1.5"},
            {"f32", "little", "1.5", {0x0000, 0x3FC0}, "1.5"},
            {"f32", "big", "-0.1", {0xBDCC, 0xCCCD}, "-0.1"},
            {"f32", "little", "21.5", {0x0000, 0x41AC}, "21.5"},
        };
        // The function is part of the row's name because both passes share type, order and value:
        // 13 rows become 26 tests, each with a name of its own.
        for (const auto& r : rows)
            for (const char* function : {"3", "4"})
                QTest::addRow("%s %s %s, function %s", r.type, r.order, r.value, function)
                    << QString(r.type) << QString(r.order) << QString(r.value) << r.words
                    << QString(r.shown) << QString(function);
    }

    void typedReadBack() {
        QFETCH(QString, type);
        QFETCH(QString, order);
        QFETCH(QString, value);
        QFETCH(QList<int>, words);
        QFETCH(QString, shown);
        QFETCH(QString, function);
        // The server is new for every row, so the last request it lists after the write is that
        // write and the registers hold nothing from an earlier row.
        ModbusServer server({"--general"});
        QVERIFY(server.running());
        // The same type and word order serve the write and the read. An error made alike in both
        // directions would cancel out in the value, which is why the raw words are compared as
        // well.
        const QStringList typed{"--type", type, "--word-order", order};
        const Run w = cli(server, QStringList{"regs", "write", "--start", "200", value} + typed);
        QVERIFY2(w.code == 0, qPrintable(why(w)));
        // Nothing on the command line picks the function: the tool chooses it from the number of
        // words, so u16 65534 must go out by function 6 and u32 305419896 by function 16.
        const int written = words.size() == 1 ? 6 : 16;
        QCOMPARE(server.requests().last(), QStringLiteral("unit 1 function %1").arg(written));

        // 0xC8 is 200 again, the register just written, so the start is covered in decimal and in
        // hexadecimal. The count is in registers, not values: 2 for a 32-bit type.
        const Run r =
            cli(server, QStringList{"--json", "regs", "read", "--function", function, "--start",
                                    "0xC8", "--count", QString::number(words.size())} +
                            typed);
        QVERIFY2(r.code == 0, qPrintable(why(r)));
        const QJsonObject o = onlyObject(r);
        QCOMPARE(o.value("verdict").toString(), "ok");
        QCOMPARE(o.value("function").toInt(), function.toInt());
        const QJsonArray values = o.value("values").toArray();
        // Two registers read as a 32-bit type make one value, listed under the first of them, so
        // there is one entry whether the count was 1 or 2.
        QCOMPARE(values.size(), 1);
        QCOMPARE(values[0].toObject().value("register").toInt(), 200);
        // The raw words are expected as they lie in the registers, also in little order, where
        // only the decoded value has them swapped.
        QCOMPARE(rawWords(values[0].toObject()), words);
        QCOMPARE(values[0].toObject().value("value").toString(), shown);
        // None of the family's registers: no name.
        QVERIFY(!values[0].toObject().contains("name"));
    }

    // Coils written one (5) or several (15) at a time, read back as coils (1)
    // and, mirrored, as discrete inputs (2).
    void bitsReadBack_data() {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("writeFunction");
        QTest::addColumn<QString>("bits");
        QTest::newRow("one coil") << QStringList{"on"} << 5 << "1";
        // Ten states do not fit one byte: Modbus packs eight to a byte, lowest bit first, so these
        // travel as 0xCD and 0x01. The pattern reads differently backwards, which makes a reversed
        // bit order visible.
        QTest::newRow("ten coils")
            << QStringList{"1", "0", "1", "1", "0", "0", "1", "1", "1", "0"} << 15 << "1011001110";
    }

    void bitsReadBack() {
        QFETCH(QStringList, states);
        QFETCH(int, writeFunction);
        QFETCH(QString, bits);
        ModbusServer server({"--general"});
        QVERIFY(server.running());
        const Run w =
            cli(server, QStringList{"regs", "write", "--coils", "--start", "19"} + states);
        QVERIFY2(w.code == 0, qPrintable(why(w)));
        QCOMPARE(server.requests().last(), QStringLiteral("unit 1 function %1").arg(writeFunction));
        // One write serves both reads; function 2 sees the states only because the server mirrors
        // its coils to the discrete inputs.
        for (const char* function : {"1", "2"}) {
            const Run r = cli(server, {"regs", "read", "--function", function, "--start", "19",
                                       "--count", QString::number(bits.size())});
            QVERIFY2(r.code == 0, qPrintable(why(r)));
            // Each bit has a line of its own with its address, counted up from the start: the ten
            // coils begin with "19  1" and "20  0" and end at 28.
            QStringList expected;
            for (qsizetype i = 0; i < bits.size(); ++i)
                expected << QStringLiteral("%1  %2").arg(19 + i).arg(bits[i]);
            QCOMPARE(lines(r.out), expected);
        }
    }

    // The family's registers named with units and scaled values, by either
    // read function, from the reference server and the simulator alike.
    void familyNamesBesideTheRaw() {
        // The columns are register, raw word in hexadecimal, raw word in decimal, then name and
        // scaled value. Temperature, humidity and wind are hundredths (2530 is 25.3), the
        // coefficient is in ten-thousandths (10000 is 1.0000), and illuminance is shown unscaled.
        const QStringList expected{"0  0x04D2  1234  illuminance 1234 LX",
                                   "1  0x09E2  2530  temperature 25.3 ℃",
                                   "2  0x11D0  4560  humidity 45.6 %RH",
                                   "3  0x0140  320  wind 3.2 m/S",
                                   "4  0x2710  10000  scaling_coefficient 1.0000",
                                   "5  0x0001  1  communication_mode 1",
                                   "6  0x0001  1  upload_interval 1 s"};
        // Here the server runs without --general, and its own register contents must match what
        // kPinned gives the simulator, since both outputs are held against the same list.
        ModbusServer server;
        QVERIFY(server.running());
        Bench bench(kPinned);
        QVERIFY(bench.ok());
        for (const char* function : {"3", "4"}) {
            const QStringList args{"regs", "read", "--function", function, "--count", "7"};
            const Run t = cli(server, args);
            QVERIFY2(t.code == 0, qPrintable(why(t)));
            QCOMPARE(lines(t.out), expected);
            const Run s = bench.run(args);
            QVERIFY2(s.code == 0, qPrintable(why(s)));
            QCOMPARE(lines(s.out), expected);
        }
        // Without --count a single register is read, so the values array has one entry. Should it
        // be empty, at(0) gives an undefined value and the comparisons below fail without a crash.
        const QJsonObject o = onlyObject(bench.run({"--json", "regs", "read", "--start", "1"}));
        const QJsonObject t = o.value("values").toArray().at(0).toObject();
        QCOMPARE(t.value("name").toString(), "temperature");
        QCOMPARE(t.value("unit").toString(), "℃");
        QCOMPARE(t.value("scaled").toString(), "25.3");
        QCOMPARE(rawWords(t), QList<int>{2530});
    }

    // Exceptions are named with their code, on standard error and in the
    // JSON, and exit 1, as every refusal does.
    void exceptionsNamed_data() {
        QTest::addColumn<bool>("simulator");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("exception");
        QTest::newRow("server: past the map")
            << false << QStringList{"regs", "read", "--start", "3000"} << "02 illegal data address";
        // raw sends the frame as typed, so the count of 0 reaches the server and the refusal
        // tested is the server's own.
        QTest::newRow("server: a count of 0")
            << false << QStringList{"raw", "01 03 00 00 00 00"} << "03 illegal data value";
        // Six coils from 95 reach up to coil 100.
        QTest::newRow("server: past its coils")
            << false
            << QStringList{"regs", "read", "--function", "1", "--start", "95", "--count", "6"}
            << "02 illegal data address";
        QTest::newRow("server: a function it does not know")
            << false << QStringList{"raw", "01 08 00 00 12 34"} << "01 illegal function";
        QTest::newRow("simulator: function 1")
            << true << QStringList{"regs", "read", "--function", "1"} << "01 illegal function";
        // Registers 5 to 8 are asked for. The first two exist, yet the whole read is refused, not
        // answered in part.
        QTest::newRow("simulator: past register 6")
            << true << QStringList{"regs", "read", "--start", "5", "--count", "4"}
            << "02 illegal data address";
        // 0x0B00 is the address register and 40 is above the highest address, 35. Without --force
        // the tool would stop this itself with exit 2; forced, the request goes out and the
        // sensor's own exception comes back.
        QTest::newRow("simulator: an address it refuses, forced")
            << true << QStringList{"regs", "write", "--start", "0x0B00", "--force", "40"}
            << "03 illegal data value";
    }

    void exceptionsNamed() {
        QFETCH(bool, simulator);
        QFETCH(QStringList, args);
        QFETCH(QString, exception);
        // Both peers are started for every row and the simulator flag decides which one gets the
        // commands.
        ModbusServer server({"--general"});
        Bench bench(kPinned);
        QVERIFY(server.running() && bench.ok());
        const auto run = [&](const QStringList& a) {
            return simulator ? bench.run(a) : cli(server, a);
        };
        // The command runs twice, once for the text and once for the JSON, so a row needs
        // arguments that are refused the same way the second time.
        const Run r = run(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("refused (exception %1)").arg(exception)),
                 qPrintable(why(r)));
        const QJsonObject o = onlyObject(run(QStringList{"--json"} + args));
        QCOMPARE(o.value("exception").toString(), exception);
        // The verdict carries the two-digit code alone: "02 illegal data address" becomes
        // "exception 02".
        QCOMPARE(o.value("verdict").toString(), "exception " + exception.left(2));
    }

    // A frame as typed: its CRC appended, or given; the reply shown and
    // judged; what the sensor heard is the frame.
    void rawFrames_data() {
        // "heard" is the full frame with its CRC, low byte first as on the line. It is left empty
        // in the timeout rows, and the request checks are then skipped.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("crc appended") << QStringList{"raw", "01 03 00 00 00 02"}
                                      << "01 03 00 00 00 02 C4 0B" << 0 << "verdict ok";
        QTest::newRow("written together")
            << QStringList{"raw", "010300000002"} << "01 03 00 00 00 02 C4 0B" << 0 << "verdict ok";
        QTest::newRow("with its crc") << QStringList{"raw", "01 03 00 00 00 02 C4 0B", "--with-crc"}
                                      << "01 03 00 00 00 02 C4 0B" << 0 << "verdict ok";
        // The sensor ignores a frame whose CRC is wrong.
        QTest::newRow("a wrong crc, sent as it is")
            << QStringList{"raw", "01 03 00 00 00 02 C4 0C", "--with-crc"} << "" << 4
            << "verdict timeout";
        QTest::newRow("another station, nobody answers")
            << QStringList{"raw", "09 03 00 00 00 02"} << "" << 4 << "verdict timeout";
        QTest::newRow("the address query") << QStringList{"raw", "FA 25 02 00 00 01"}
                                           << "FA 25 02 00 00 01 99 FE" << 0 << "verdict ok";
    }

    void rawFrames() {
        QFETCH(QStringList, args);
        QFETCH(QString, heard);
        QFETCH(int, code);
        QFETCH(QString, verdict);
        Bench bench(kPinned);
        QVERIFY(bench.ok());
        // The timeout is short because two of the rows wait it out in full.
        const Run r = bench.run(QStringList{"--timeout", "300"} + args);
        QVERIFY2(r.code == code, qPrintable(why(r)));
        const QStringList out = lines(r.out);
        // The lines are indexed below, and an index past the end of the list would abort the test.
        // Request, reply and verdict come in this order, and a timeout prints at least these three
        // too.
        QVERIFY2(out.size() >= 3, qPrintable(why(r)));
        QCOMPARE(out[2], verdict);
        if (!heard.isEmpty()) {
            QCOMPARE(out[0], "request " + heard);
            // The simulator is another process, so its log may lag behind the tool's exit; the
            // check is repeated until the frame appears. value(0) gives an empty string as long as
            // nothing is logged.
            QTRY_COMPARE(requestsLogged(bench.sim()).value(0), heard);
        }
        if (code == 0 && heard.startsWith(u"01 03")) {
            // The reply is station 1, function 3, 4 data bytes, then 0x04D2 (1234), 0x09E2 (2530)
            // and the CRC. The decoded registers start at the fifth line of output, hence mid(4).
            QCOMPARE(out[1], "reply 01 03 04 04 D2 09 E2 DD 23");
            QCOMPARE(out.mid(4), (QStringList{"0  0x04D2  1234  illuminance 1234 LX",
                                              "1  0x09E2  2530  temperature 25.3 ℃"}));
        }
        // A frame whose last two bytes do not close it is warned of.
        QCOMPARE(r.err.contains("not its CRC"), args.contains("01 03 00 00 00 02 C4 0C"));
    }

    // Over Modbus TCP the frame travels without its CRC and the reply comes
    // back closed by one.
    void rawOverModbusTcp() {
        ModbusServer server({"--general"});
        QVERIFY(server.running());
        const Run r = cli(server, {"raw", "01 04 00 01 00 01"});
        QVERIFY2(r.code == 0, qPrintable(why(r)));
        // The expected CRC is computed by withCrc() from the five bytes of the reply: station 1,
        // function 4, 2 data bytes, 0x09E2.
        QCOMPARE(lines(r.out).value(1),
                 "reply " + QString::fromLatin1(withCrc("01 04 02 09 E2").toHex(' ').toUpper()));
        QCOMPARE(lines(r.out).value(2), "verdict ok");
        QCOMPARE(lines(r.out).value(4), "1  0x09E2  2530  temperature 25.3 ℃");
    }

    // The family's parameter and address registers take what param set and
    // address set take: a value outside them is refused before anything is
    // sent, and --force writes it.
    void familyWritesRefused_data() {
        QTest::addColumn<QStringList>("write");
        QTest::addColumn<QString>("reason");
        // The raw value is in ten-thousandths, so 60000 means 6.0000, and the range 0.2 to 5.0 is
        // 2000 to 50000 in the register.
        QTest::newRow("coefficient 6.0") << QStringList{"--start", "0x0A04", "60000"}
                                         << "60000 at 0x0A04 is 6.0000, outside the range scaling "
                                            "coefficient 0.2–5.0";
        // 2564 is 0x0A04 in decimal: the check depends on the register, not on how it was typed.
        // 1000 means 0.1, below the lower end.
        QTest::newRow("coefficient 0.1")
            << QStringList{"--start", "2564", "1000"} << "outside the range scaling coefficient";
        QTest::newRow("mode 3") << QStringList{"--start", "0x0A05", "3"}
                                << "outside the communication mode 1–2";
        QTest::newRow("interval 0") << QStringList{"--start", "0x0A06", "0"}
                                    << "outside the active-upload interval 1–65000";
        // Three registers are written from 0x0A04: 10000 and 1 are within their ranges, the 0 that
        // falls on 0x0A06 is not. One bad value refuses the whole write, and the message names its
        // own register, not the start.
        QTest::newRow("the interval among several")
            << QStringList{"--start", "0x0A04", "10000", "1", "0"} << "0 at 0x0A06";
        // 36 and 0 are the nearest values outside the addresses on either side.
        QTest::newRow("address 36")
            << QStringList{"--start", "0x0B00", "36"} << "outside the addresses 1 to 35";
        QTest::newRow("address 0")
            << QStringList{"--start", "0x0B00", "0"} << "outside the addresses 1 to 35";
    }

    void familyWritesRefused() {
        QFETCH(QStringList, write);
        QFETCH(QString, reason);
        Bench bench(kPinned);
        QVERIFY(bench.ok());
        const Run r = bench.run(QStringList{"regs", "write"} + write);
        // Exit 2 marks a command the tool itself turned down; a refusal by the device exits 1.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(why(r)));
        QVERIFY2(r.err.contains("--force writes it anyway"), qPrintable(r.err));
        // The sensor still answers, and the only request it saw is this one.
        QCOMPARE(bench.run({"regs", "read"}).code, 0);
        QTRY_VERIFY(!requestsLogged(bench.sim()).isEmpty());
        // The list is compared whole. The one entry is what a plain "regs read" sends: station 1,
        // function 3, register 0, one register.
        QCOMPARE(requestsLogged(bench.sim()), QStringList{"01 03 00 00 00 01 84 0A"});
    }

    // Writes to the sensor through the family's registers, read back; a
    // value outside the documented range with --force; the address register
    // as the family's address change, answered from the new address.
    void sensorWritesReadBack() {
        // One simulator is used throughout and the steps build on each other. The address change
        // comes last, since the sensor no longer answers at the default address after it.
        Bench bench(kPinned);
        QVERIFY(bench.ok());
        Run w = bench.run({"regs", "write", "--start", "0x0A06", "30"});
        QVERIFY2(w.code == 0, qPrintable(why(w)));
        QCOMPARE(lines(w.out), QStringList{"2566  0x001E  30  upload_interval 30 s"});
        QTRY_COMPARE(requestsLogged(bench.sim()).value(0), "01 06 0A 06 00 1E EA 1B");
        // The interval was written at 0x0A06 and is read at register 6: the same parameter appears
        // at both. The coefficient below does likewise at 0x0A04 and 4.
        Run r = bench.run({"regs", "read", "--start", "6"});
        QCOMPARE(lines(r.out), QStringList{"6  0x001E  30  upload_interval 30 s"});

        // 1000 is 0.1000, a value refused without --force; the sensor takes it and reads it back
        // as 0x03E8.
        w = bench.run({"regs", "write", "--start", "0x0A04", "--force", "1000"});
        QVERIFY2(w.code == 0, qPrintable(why(w)));
        r = bench.run({"regs", "read", "--start", "4"});
        QCOMPARE(lines(r.out), QStringList{"4  0x03E8  1000  scaling_coefficient 0.1000"});

        w = bench.run({"--json", "regs", "write", "--start", "0x0B00", "5"});
        QVERIFY2(w.code == 0, qPrintable(why(w)));
        QCOMPARE(onlyObject(w).value("verdict").toString(), "ok");
        r = bench.run({"--addr", "5", "regs", "read", "--start", "6"});
        QVERIFY2(r.code == 0, qPrintable(why(r)));
        // With no --addr the tool asks station 1, where nobody is left, so the read times out with
        // exit 4.
        QCOMPARE(bench.run({"--timeout", "200", "regs", "read"}).code, 4);
    }

    // The sensor behind a serial device server, through socat.
    void throughAGateway() {
        Bench bench(kPinned);
        QVERIFY(bench.ok());
        // The gateway joins a free TCP port to the simulator's pseudo-terminal. It is declared
        // after the bench and so is destroyed before it, while the port it uses still exists.
        Gateway gateway(freePort(), bench.port());
        QVERIFY(gateway.ok());
        // runCli() is used directly because the tool must be given the gateway's URL as its port,
        // not the simulator's.
        const Run r = runCli({"--port", gateway.url(), "regs", "read", "--start", "1"});
        QVERIFY2(r.code == 0, qPrintable(why(r)));
        QCOMPARE(lines(r.out), QStringList{"1  0x09E2  2530  temperature 25.3 ℃"});
    }

    // A list of stations: each read in turn, one that does not answer named
    // with its verdict, and the exit of a read that failed.
    void stationList() {
        Bench bench({"--stations", "1,3", "--values", "1234,25.3,45.6,3.2"});
        QVERIFY(bench.ok());
        const QString csv = bench.path("regs.csv");
        const Run r = bench.run({"--timeout", "200", "--addr", "1-3", "regs", "read", "--start",
                                 "3", "--type", "hex", "--csv", csv});
        // One silent station is enough for exit 4, although stations 1 and 3 were read and their
        // values printed.
        QCOMPARE(r.code, 4);
        QCOMPARE(lines(r.out),
                 (QStringList{"addr 1  3  0x0140  0x0140  wind 3.2 m/S", "addr 2  timeout",
                              "addr 3  3  0x0140  0x0140  wind 3.2 m/S"}));
        QVERIFY2(r.err.contains("regs read failed at stations 2"), qPrintable(r.err));
        // The same rows in the CSV file, the time first.
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList rows;
        // The split leaves an empty piece after the last newline, which is skipped. section() from
        // field 1 drops the leading time, which differs from run to run.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                rows << QString::fromUtf8(line.trimmed()).section(u',', 1);
        // The row of a station that did not answer keeps all its columns: function and type say
        // what was asked, and register, raw, value, name, unit and scaled stay empty. The raw
        // column is decimal, 320 for 0x0140.
        QCOMPARE(rows,
                 (QStringList{"address,function,register,raw,type,value,name,unit,scaled,verdict",
                              "1,3,3,320,hex,0x0140,wind,m/S,3.2,ok", "2,3,,,hex,,,,,timeout",
                              "3,3,3,320,hex,0x0140,wind,m/S,3.2,ok"}));
    }

    // Refused before the line is opened.
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("function 5 read")
            << QStringList{"regs", "read", "--function", "5"} << "--function";
        QTest::newRow("bits with a type")
            << QStringList{"regs", "read", "--function", "2", "--type", "u16"} << "take no type";
        // A u32 takes two registers, so three would leave half a value.
        QTest::newRow("u32 of three registers")
            << QStringList{"regs", "read", "--type", "u32", "--count", "3"} << "3 is odd";
        // Modbus allows at most 125 registers in one read, so 126 is the first count refused.
        QTest::newRow("126 registers")
            << QStringList{"regs", "read", "--count", "126"} << "--count";
        // The start is valid by itself; the second register would be 65536, beyond the 16-bit
        // address.
        QTest::newRow("past register 65535")
            << QStringList{"regs", "read", "--start", "0xFFFF", "--count", "2"} << "past register";
        QTest::newRow("start not a number")
            << QStringList{"regs", "read", "--start", "0xG"} << "hexadecimal after 0x";
        QTest::newRow("type") << QStringList{"regs", "read", "--type", "f64"} << "f64";
        QTest::newRow("word order")
            << QStringList{"regs", "read", "--word-order", "middle"} << "middle";
        QTest::newRow("no value") << QStringList{"regs", "write", "--start", "1"}
                                  << "missing the value";
        // 40000 would fit a register as u16, but s16 ends at 32767: the type decides the range.
        QTest::newRow("s16 out of range")
            << QStringList{"regs", "write", "--type", "s16", "--start", "1", "40000"}
            << "'40000' is no s16 value";
        QTest::newRow("coil state") << QStringList{"regs", "write", "--coils", "--start", "1", "2"}
                                    << "none of 1, 0, on, off";
        QTest::newRow("raw odd digits") << QStringList{"raw", "01 0"} << "not bytes";
        QTest::newRow("raw a byte") << QStringList{"raw", "01"} << "2 to 254 bytes";
        // Three bytes would pass without --with-crc. With it the two CRC bytes count as well, so
        // both limits rise by two, from 2 to 254 up to 4 to 256.
        QTest::newRow("raw with crc, too short")
            << QStringList{"raw", "01 03 00", "--with-crc"} << "4 to 256 bytes";
        QTest::newRow("regs without a verb") << QStringList{"regs"} << "'read' or 'write'";
        QTest::newRow("regs with another verb")
            << QStringList{"regs", "get"} << "'get' is none of 'read' or 'write'";
    }

    void usage() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        // The port does not exist, so the expected exit 2 with the argument's own reason shows
        // that the arguments were judged before the port was tried. The language is fixed because
        // the reasons are matched in English.
        const Run r = runCli(QStringList{"--lang", "en", "--port", "/nonexistent"} + args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(why(r)));
    }
};

// This main creates a QCoreApplication without a GUI, so the test runs where there is no display.
// TestRegs is declared in a source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestRegs)
#include "tst_regs.moc"
