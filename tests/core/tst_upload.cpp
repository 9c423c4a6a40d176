// SPDX-License-Identifier: GPL-3.0-or-later
// Active uploads heard on the line: the frame's judgement and reading, and
// how a block between two silences is cut into frames. Checksums were worked
// out apart from our crc16Modbus.
#include "core/readingjson.h"
#include "core/upload.h"

#include "hexbytes.h"

#include <QTest>
#include <QTimeZone>

using core::UploadFault;

Q_DECLARE_METATYPE(std::optional<UploadFault>)

class TestUpload : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void json();
    void split_data();
    void split();
};

// For a refused frame the rows expect no values and no registers, yet still the address: it is the
// first byte, whatever else is wrong, and 0 if there is no byte.
void TestUpload::decode_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<std::optional<UploadFault>>("fault");
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("values"); // illuminance, temperature, humidity
    QTest::addColumn<QList<int>>("registers");

    const std::optional<UploadFault> none;
    // Station 01, function 03, byte count 06, then three registers, high byte first: 03 2C is 812,
    // 09 E6 is 2534 and 13 88 is 5000. Temperature and humidity are hundredths, so they read 25.34
    // and 50.
    QTest::newRow("upload") << hexBytes("01 03 06 03 2C 09 E6 13 88 5F BD") << none << 1
                            << QStringList{"812", "25.34", "50"} << QList<int>{812, 2534, 5000};
    // Below zero as two's complement; 65535 on humidity is the error reading,
    // no value.
    QTest::newRow("negative, error reading")
        << hexBytes("07 03 06 00 00 FB E6 FF FF DB B6") << none << 7
        << QStringList{"0", "-10.50", ""} << QList<int>{0, 64486, 65535};
    // 20000 is the last value above zero, 20001 the first below.
    QTest::newRow("edges of the scale")
        << hexBytes("0C 03 06 4E 20 4E 21 00 64 B1 05") << none << 12
        << QStringList{"20000", "-455.35", "1"} << QList<int>{20000, 20001, 100};

    const auto fault = [](UploadFault f) { return std::optional<UploadFault>(f); };
    // The last byte is BE instead of BD. The registers could still be cut out, but nothing is read
    // from a frame that fails its checksum.
    QTest::newRow("crc") << hexBytes("01 03 06 03 2C 09 E6 13 88 5F BE") << fault(UploadFault::Crc)
                         << 1 << QStringList{} << QList<int>{};
    QTest::newRow("short") << hexBytes("01 03 06 03 2C 09 E6 13 88 5F")
                           << fault(UploadFault::Length) << 1 << QStringList{} << QList<int>{};
    // An upload is exactly 11 bytes. The first 11 here are a good one, yet the extra byte makes it
    // a length fault, so a caller has to cut the block with splitUploads first.
    QTest::newRow("long") << hexBytes("01 03 06 03 2C 09 E6 13 88 5F BD 00")
                          << fault(UploadFault::Length) << 1 << QStringList{} << QList<int>{};
    QTest::newRow("empty") << QByteArray() << fault(UploadFault::Length) << 0 << QStringList{}
                           << QList<int>{};
    // Good checksums on frames that are no upload.
    QTest::newRow("function 04") << hexBytes("01 04 06 03 2C 09 E6 13 88 1E 5B")
                                 << fault(UploadFault::Form) << 1 << QStringList{} << QList<int>{};
    // Six data bytes follow a byte count of 4. The frame's length and checksum are right, so the
    // fault is one of form and not of length.
    QTest::newRow("byte count 4") << hexBytes("01 03 04 03 2C 09 E6 13 88 7C 7D")
                                  << fault(UploadFault::Form) << 1 << QStringList{} << QList<int>{};
    QTest::newRow("broadcast address")
        << hexBytes("00 03 06 03 2C 09 E6 13 88 52 2D") << fault(UploadFault::Form) << 0
        << QStringList{} << QList<int>{};
    // 248 is one above the highest station, as the 0 before it is one below the lowest. The
    // refused address is still reported.
    QTest::newRow("address 248") << hexBytes("F8 03 06 03 2C 09 E6 13 88 31 E9")
                                 << fault(UploadFault::Form) << 248 << QStringList{}
                                 << QList<int>{};
}

void TestUpload::decode() {
    QFETCH(QByteArray, frame);
    QFETCH(std::optional<UploadFault>, fault);
    QFETCH(int, address);
    QFETCH(QStringList, values);
    QFETCH(QList<int>, registers);

    // The odd milliseconds show that the time given is handed on unchanged, without rounding to
    // the second.
    const QDateTime at(QDate(2026, 12, 31), QTime(9, 15, 2, 125));
    const core::DecodedUpload d = core::decodeUpload(frame, at);
    QCOMPARE(d.fault, fault);
    QCOMPARE(d.ok(), !fault);
    QCOMPARE(d.reading.address, address);
    QCOMPARE(d.reading.time, at);
    // An upload answers no request, so there is nothing to measure a round trip from.
    QVERIFY(!d.reading.rttMs);
    // Copied into a QList<int>, the type of the column, so that QCOMPARE can set the two side by
    // side.
    QList<int> got;
    for (std::uint16_t r : d.reading.registers)
        got << r;
    QCOMPARE(got, registers);
    // QStringList::value() gives an empty string past the end of the list. So the box after
    // humidity must be empty for a good upload, and each box must be empty for a refused one.
    for (int k = 0; k < core::kValueBoxes; ++k)
        QCOMPARE(d.reading.values[static_cast<std::size_t>(k)], values.value(k));
}

void TestUpload::json() {
    // The reading's one JSON shape: humidity's error reading null and named,
    // wind null (no register), no round trip.
    const QDateTime at(QDate(2026, 12, 31), QTime(9, 15, 2, 125), QTimeZone(8 * 3600));
    // FB E6 is 64486, and 64486 - 65536 = -1050, which is -10.50 in hundredths. The JSON number
    // keeps its trailing zero.
    const auto d = core::decodeUpload(hexBytes("07 03 06 00 00 FB E6 FF FF DB B6"), at);
    // An error reading does not change the verdict, which stays "ok", and the raw 65535 stays
    // among the registers while the value turns null.
    QCOMPARE(core::readingJson(d.reading),
             QByteArray(R"({"time":"2026-12-31T09:15:02.125+08:00","address":7,)"
                        R"("values":[0,-10.50,null,null],"error_readings":["humidity"],)"
                        R"("registers":[0,64486,65535],)"
                        R"("verdict":"ok","exception_code":null,"rtt_ms":null})"));
}

// In each row the frames joined together give the block again: cutting drops no byte, not even
// noise.
void TestUpload::split_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QList<QByteArray>>("frames");

    const QByteArray one = hexBytes("01 03 06 03 2C 09 E6 13 88 5F BD");
    const QByteArray seven = hexBytes("07 03 06 00 00 FB E6 FF FF DB B6");
    const QByteArray badCrc = hexBytes("01 03 06 03 2C 09 E6 13 88 5F BE");
    const QByteArray noise = hexBytes("55 AA 01");

    QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("one upload") << one << QList<QByteArray>{one};
    // The cut falls after byte 11 of 22, where the first upload has proved whole; the search then
    // goes on with what is left.
    QTest::newRow("two without a gap") << one + seven << QList<QByteArray>{one, seven};
    QTest::newRow("three without a gap") << one + seven + one << QList<QByteArray>{one, seven, one};
    // What follows the last upload becomes a frame of its own, here the three noise bytes.
    QTest::newRow("upload, then noise") << one + noise << QList<QByteArray>{one, noise};
    // Without an upload at its start the block is one frame: no resynchronising.
    QTest::newRow("noise, then upload") << noise + one << QList<QByteArray>{noise + one};
    // A failed checksum means there is no upload at the start, so the good one behind it stays
    // uncut in the same frame.
    QTest::newRow("bad crc, then upload") << badCrc + one << QList<QByteArray>{badCrc + one};
    QTest::newRow("short frame") << one.first(7) << QList<QByteArray>{one.first(7)};
    // A whole read reply of four registers: its first 11 bytes are no frame.
    QTest::newRow("four registers")
        << hexBytes("01 03 08 03 2C 09 E6 13 88 00 64 B4 0A")
        << QList<QByteArray>{hexBytes("01 03 08 03 2C 09 E6 13 88 00 64 B4 0A")};
}

void TestUpload::split() {
    QFETCH(QByteArray, block);
    QFETCH(QList<QByteArray>, frames);
    QCOMPARE(core::splitUploads(block), frames);
}

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
