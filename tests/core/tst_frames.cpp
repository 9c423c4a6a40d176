// Request frames, their checksum, the field-to-byte conversions and the hex
// text of frames. Expected frames are the worked examples of the device
// protocol documentation, fixed bytes that were not computed by our Crc16.
#include "core/frames.h"
#include "core/hextext.h"
#include "core/numbers.h"
#include "core/requests.h"
#include "core/toolstate.h"

#include "hexbytes.h"

#include <QTest>

using core::Frame;

namespace {

// Copies the eight frame bytes into a QByteArray, so that a frame can be compared with hexBytes()
// and shown as hex when a test fails.
QByteArray bytes(const Frame& f) {
    return QByteArray(reinterpret_cast<const char*>(f.data()), f.size());
}

// Closes a request the way the window does. The frame comes in by value, so the caller's copy
// keeps its CRC bytes as they were. The 5 is the index of the last byte covered, not a count:
// Crc16 runs over bytes 0 to 5 and leaves its result in st. HiByte goes to byte 6 because it holds
// the half that is sent first; swapping the two assignments would make every expected frame below
// fail.
Frame checksummed(Frame f, core::ToolState& st) {
    st.Crc16(f, 5);
    f[6] = static_cast<std::uint8_t>(st.HiByte);
    f[7] = st.LoByte;
    return f;
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name and _data at its end, so the
// columns added there must match the QFETCH names and types in the test. The tests go from the
// checksum to whole requests, then to the number rules the request fields rely on, and last to the
// hex text.
class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void crcCheckValue() {
        // CRC-16/MODBUS check value from the CRC catalogue.
        const QByteArray digits("123456789");
        // The cast is needed because QByteArray stores char while the CRC takes unsigned bytes.
        QCOMPARE(core::crc16Modbus(reinterpret_cast<const std::uint8_t*>(digits.constData()),
                                   digits.size()),
                 0x4B37);
    }

    void crcBytesRunTheOtherWay() {
        // HiByte carries the low-order CRC byte (sent first), LoByte the high one.
        core::ToolState st;
        // AA and BB stand where the CRC belongs. The result has to be that of the first six bytes
        // alone, which shows that the argument 5 stops before them.
        const Frame f{0x01, 0x03, 0x00, 0x00, 0x00, 0x04, 0xAA, 0xBB};
        st.Crc16(f, 5);
        // The CRC as a number is 0x0944; on the wire it is 44 09, so 0x44 is expected in HiByte.
        QCOMPARE(st.HiByte, 0x44);
        QCOMPARE(int(st.LoByte), 0x09);
    }

    void crcCloses_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closes");
        QTest::addRow("request") << hexBytes("01 03 00 00 00 04 44 09") << true;
        QTest::addRow("reply") << hexBytes("01 03 02 00 7B F8 67") << true;
        QTest::addRow("exception") << hexBytes("01 83 02 C0 F1") << true;
        // The same CRC value with its high byte first. Accepting it would mean the byte order is
        // not checked.
        QTest::addRow("CRC bytes swapped") << hexBytes("01 03 00 00 00 04 09 44") << false;
        QTest::addRow("a data byte changed") << hexBytes("01 03 00 00 00 05 44 09") << false;
        // The CRC starts from 0xFFFF, so an empty body followed by FF FF would close by arithmetic
        // alone. A frame needs at least one byte before its CRC.
        QTest::addRow("two bytes") << hexBytes("FF FF") << false;
        QTest::addRow("nothing") << QByteArray() << false;
    }

    void crcCloses() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closes);
        QCOMPARE(core::crcCloses(bytes), closes);
        // With no bytes, first() would be asked for a negative length. With two, the empty body
        // would be closed as FF FF again, which the row above expects to be refused.
        if (bytes.size() < 3)
            return;
        // Closing the same body again gives back a frame that is closed.
        QByteArray body = bytes.first(bytes.size() - 2);
        core::appendCrc(body);
        QVERIFY(core::crcCloses(body));
        // The recomputed frame equals the input just when the input was closed. For the swapped
        // row, 09 44 becomes 44 09, so the two differ.
        QCOMPARE(body == bytes, closes);
    }

    void checksummedMatchesTheWindowsCrc16() {
        // The exchange path and the window's Crc16 close a request alike.
        core::ToolState st;
        const Frame f{0x05, 0x06, 0x00, 0x02, 0x00, 0x07, 0x00, 0x00};
        // The two-argument call is the helper at the top of the file, which goes through
        // ToolState; the qualified one is the core function without any state.
        QCOMPARE(bytes(core::checksummed(f)), bytes(checksummed(f, st)));
        // Fixed bytes as well, since two implementations that agree could still share a mistake.
        QCOMPARE(bytes(core::checksummed(f)), hexBytes("05 06 00 02 00 07 68 4C"));
    }

    // 247 is the highest station address Modbus allows for a single device.
    void typedRequestsMatchTheFields_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<int>("index");
        QTest::newRow("1, parameter 0") << 1 << 0;
        QTest::newRow("7, parameter 2") << 7 << 2;
        QTest::newRow("247, parameter 1") << 247 << 1;
    }
    void typedRequestsMatchTheFields() {
        // A request built from numbers is the one the window builds from its
        // default fields.
        QFETCH(int, station);
        QFETCH(int, index);
        const QString s = QString::number(station);
        core::MeasurementRead read;
        read.station = static_cast<std::uint8_t>(station);
        // Only the station is set, so this also pins the defaults of MeasurementRead: function 3,
        // start 0, count 4.
        QCOMPARE(bytes(core::measurementReadBytes(read)),
                 bytes(core::measurementReadBytes(s, u"3", u"0", u"4")));
        QCOMPARE(bytes(core::parameterReadBytes(read.station, index)),
                 bytes(core::parameterReadBytes(s, u"3", u"0", index)));
        // Fields that are not plain bytes must take the same way through both builders: "12.7"
        // loses its fraction and becomes 12, and "x" gives no byte.
        const core::MeasurementRead fromText = core::measurementReadOf(s, u"4", u"12.7", u"x");
        QCOMPARE(bytes(core::measurementReadBytes(fromText)),
                 bytes(core::measurementReadBytes(s, u"4", u"12.7", u"x")));
        QCOMPARE(int(fromText.start), 12);
        QCOMPARE(int(fromText.count), 0); // a field that gives no byte gives 0
    }

    void frames_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("expected");
        // The arguments travel as text so that one column serves all kinds of request; frames()
        // turns them into numbers where a builder wants numbers. The expected frame is part of the
        // row's name.
        auto row = [](const char* kind, QStringList args, const char* frame) {
            QTest::addRow("%s %s", kind, frame) << QString(kind) << args << hexBytes(frame);
        };
        row("measure", {"1", "3", "0", "4"}, "01 03 00 00 00 04 44 09");
        row("measure", {"2", "3", "0", "4"}, "02 03 00 00 00 04 44 3A");
        row("measure", {"1", "3", "0", "1"}, "01 03 00 00 00 01 84 0A");
        row("measure", {"1", "3", "0", "24"}, "01 03 00 00 00 18 45 C0");
        // 300 does not fit a byte, so the start byte stays 00 and the frame equals the one for
        // start 0.
        row("measure", {"1", "3", "300", "4"}, "01 03 00 00 00 04 44 09");
        row("measure", {"2.9", "3", "0", "4"}, "02 03 00 00 00 04 44 3A");
        // The last argument is the parameter index. The start byte is the start field plus 4 plus
        // the index, so indexes 0, 1 and 2 read registers 4, 5 and 6, one register each time.
        row("paramRead", {"1", "3", "0", "0"}, "01 03 00 04 00 01 C5 CB");
        row("paramRead", {"1", "3", "0", "1"}, "01 03 00 05 00 01 94 0B");
        row("paramRead", {"1", "3", "0", "2"}, "01 03 00 06 00 01 64 0B");
        row("paramRead", {"2", "3", "0", "0"}, "02 03 00 04 00 01 C5 F8");
        // 250 + 4 + 2 is 256, one more than a byte holds. The start byte becomes 00 and nothing is
        // carried into the high byte before it.
        row("paramRead", {"1", "3", "250", "2"}, "01 03 00 00 00 01 84 0A");
        // Writes go to 0A04 plus the index, not to the registers 4 to 6 that are read. The value
        // is sent high byte first: 10000 is 27 10.
        row("paramWrite", {"1", "0", "10000"}, "01 06 0A 04 27 10 D1 EF");
        row("paramWrite", {"2", "1", "2"}, "02 06 0A 05 00 02 1B E1");
        row("paramWrite", {"2", "0", "10000"}, "02 06 0A 04 27 10 D1 DC");
        row("paramWrite", {"2", "0", "12346"}, "02 06 0A 04 30 3A 5F F3");
        // 55536 is 65536 - 10000, the 16-bit form of -10000. The upper half of the range must pass
        // through unchanged.
        row("paramWrite", {"2", "0", "55536"}, "02 06 0A 04 D8 F0 91 A4");
        row("paramWrite", {"2", "2", "65535"}, "02 06 0A 06 FF FF 6B 90");
        // The first argument is the station addressed now, the second the new address, which is
        // written to register 0B00.
        row("addrChange", {"1", "1"}, "01 06 0B 00 00 01 4A 2E");
        row("addrChange", {"1", "5"}, "01 06 0B 00 00 05 4B ED");
        // The query takes no arguments, so frames() must not index args for this kind.
        row("addrQuery", {}, "FA 25 02 00 00 01 99 FE");
    }

    void frames() {
        QFETCH(QString, kind);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, expected);
        Frame f{};
        if (kind == "measure")
            f = core::measurementReadBytes(args[0], args[1], args[2], args[3]);
        else if (kind == "paramRead")
            f = core::parameterReadBytes(args[0], args[1], args[2], args[3].toInt());
        else if (kind == "paramWrite")
            f = core::parameterWriteBytes(args[0].toInt(), args[1].toInt(), args[2].toInt());
        else if (kind == "addrChange")
            f = core::addressChangeBytes(args[0].toInt(), args[1].toInt());
        else
            f = core::addressQueryBytes();
        // The builders leave both CRC bytes at zero; closing the frame is a separate step, done by
        // the caller.
        QCOMPARE(f[6], 0);
        QCOMPARE(f[7], 0);
        core::ToolState st;
        // Compared as hex text, so that a failure prints readable frames.
        QCOMPARE(bytes(checksummed(f, st)).toHex(' ').toUpper(), expected.toHex(' ').toUpper());
    }

    // A reply is address, function, byte count and two CRC bytes, plus two bytes per register: 5 +
    // 2 * 4 = 13, and 5 + 2 * 24 = 53. A count that gives no byte is sent as 0 and leaves the bare
    // 5.
    void replyLength_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("length");
        QTest::newRow("4 registers") << "4" << 13;
        QTest::newRow("1 register") << "1" << 7;
        QTest::newRow("24 registers") << "24" << 53;
        QTest::newRow("0 registers") << "0" << 5;
        QTest::newRow("no byte (-1)") << "-1" << 5;
        QTest::newRow("no byte (256)") << "256" << 5;
    }
    void replyLength() {
        QFETCH(QString, count);
        QFETCH(int, length);
        // The length is taken from the built frame and not from the text, so it follows the count
        // that is really sent.
        QCOMPARE(int(core::recLengthFor(core::RequestKind::MeasurementRead,
                                        core::measurementReadBytes(u"1", u"3", u"0", count))),
                 length);
    }

    // The fraction is floored first and the range 0 to 255 is checked after. So 255.99 is still
    // 255, while -0.5 becomes -1 and is refused.
    void integerPart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte"); // -1: no byte
        QTest::newRow("2.9") << "2.9" << 2;
        QTest::newRow("255.99") << "255.99" << 255;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("-0.5 floors to -1") << "-0.5" << -1;
        QTest::newRow("256") << "256" << -1;
        QTest::newRow("300") << "300" << -1;
        QTest::newRow("not a number") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void integerPart() {
        QFETCH(QString, text);
        QFETCH(int, byte);
        const auto b = core::integerPartByte(text);
        // -1 can stand for "no byte" because a byte is never negative.
        QCOMPARE(b ? int(*b) : -1, byte);
    }

    // Here the number is rounded, with halves going to the even neighbour, before the range check.
    // 255.5 becomes 256 and is refused, although the integer-part rule would accept it as 255;
    // -0.4 becomes 0 and is accepted.
    void straightConversion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte");
        QTest::newRow("3.5 to even 4") << "3.5" << 4;
        QTest::newRow("2.5 to even 2") << "2.5" << 2;
        QTest::newRow("255.4") << "255.4" << 255;
        QTest::newRow("255.5 rounds to 256") << "255.5" << -1;
        QTest::newRow("-0.4 rounds to 0") << "-0.4" << 0;
        QTest::newRow("-0.6 rounds to -1") << "-0.6" << -1;
        QTest::newRow("3") << "3" << 3;
    }
    void straightConversion() {
        QFETCH(QString, text);
        QFETCH(int, byte);
        const auto b = core::straightByte(text);
        QCOMPARE(b ? int(*b) : -1, byte);
    }

    void numberSyntax_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        // Blanks around the number, a sign, leading zeros and a missing digit on one side of the
        // point are all allowed.
        for (const char* yes : {"1", "+3", "-0.5", ".5", "5.", " 12 ", "\t7", "0.00", "0065535"})
            QTest::addRow("number '%s'", yes) << QString(yes) << true;
        // Exponents, hex prefixes, group separators, inner blanks and the words inf and nan are
        // refused, though common library parsers take some of them.
        for (const char* no : {"", " ", ".", "-", "+", "1e3", "0x10", "&H10", "1,000", "1.2.3",
                               "12a", "- 1", "1 2", "--1", "inf", "nan"})
            QTest::addRow("not '%s'", no) << QString(no) << false;
        // Unicode counts this character as a digit, so a test with QChar::isDigit would let it in;
        // only ASCII digits are meant.
        QTest::newRow("fullwidth digit") << QString::fromUtf16(u"１") << false;
        // The syntax is right, but the value is beyond the largest double, about 1.8e308, so it is
        // no number.
        QTest::newRow("400 digits overflow") << QString(400, u'9') << false;
        // Too small for a double: zero, as before.
        QTest::newRow("underflow") << "-0." + QString(400, u'0') + "1" << true;
    }
    void numberSyntax() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QCOMPARE(core::parseNumber(text).has_value(), isNumber);
    }

    void roundHalfEven_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("rounded");
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.0;
        // A result of -0.0 would pass too, as it compares equal to 0.0.
        QTest::newRow("-0.5") << -0.5 << 0.0;
        QTest::newRow("-1.5") << -1.5 << -2.0;
        QTest::newRow("60000.7") << 60000.7 << 60001.0;
        QTest::newRow("2.4999") << 2.4999 << 2.0;
    }
    void roundHalfEven() {
        QFETCH(double, x);
        QFETCH(double, rounded);
        QCOMPARE(core::roundHalfEven(x), rounded);
    }

    void formatHex_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // The values sit around the change from one hex digit to two: up to 15 a leading zero is
        // needed, from 16 on it is not.
        for (auto [v, t] : std::initializer_list<std::pair<int, const char*>>{
                 {0, "00"}, {10, "0A"}, {15, "0F"}, {16, "10"}, {250, "FA"}, {255, "FF"}})
            QTest::addRow("%s", t) << v << QString(t);
    }
    void formatHex() {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(core::FormatHex(static_cast<std::uint8_t>(value)), text);
    }

    void requestEcho() {
        const Frame f{0x01, 0x03, 0x00, 0x00, 0x00, 0x04, 0x44, 0x09};
        const QString echo = core::requestEcho(f);
        QCOMPARE(echo, QString("01 03 00 00 00 04 44 09 "));
        // Three characters per byte, 8 * 3 = 24, with the blank after each byte, the last
        // included.
        QCOMPARE(echo.size(), 24);
        QCOMPARE(core::requestEcho(Frame{0x0F, 0x0A, 0, 0, 0, 0, 0, 0}),
                 QString("0F 0A 00 00 00 00 00 00 "));
    }

    void receiveDump() {
        const QByteArray block = hexBytes("02 03 08 12 34 FB E6 17 70 00 C8 76 21");
        const QString dump = core::receiveDump(block);
        // Here the blank comes before each byte, the other way round from requestEcho, so dumps of
        // successive blocks can be joined without running together: 13 * 3 = 39 characters.
        QCOMPARE(dump, QString(" 02 03 08 12 34 FB E6 17 70 00 C8 76 21"));
        QCOMPARE(dump.size(), 39);
        QCOMPARE(core::receiveDump(QByteArray()), QString());
    }
};

// No application object is created; these tests need neither an event loop nor a window.
QTEST_APPLESS_MAIN(TestFrames)
#include "tst_frames.moc"
