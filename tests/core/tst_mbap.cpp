// SPDX-License-Identifier: GPL-3.0-or-later
// Modbus TCP framing against worked frames: an RTU request as the MBAP frame a gateway takes,
// an MBAP reply as the RTU frame the rest of the tool judges, and the reading of MBAP frames
// out of a receive buffer bounded by what arrived.
#include "core/mbap.h"

#include "hexbytes.h"

#include <QTest>

// An MBAP frame starts with seven bytes: transaction id, protocol id and length, two bytes each
// with the high one first, then the unit. The length counts the unit and the PDU after it.
// Requests lose their CRC on the way out, and replies get one on the way back, so that they can be
// judged like serial ones.
class TestMbap : public QObject {
    Q_OBJECT
private slots:
    void requestToMbap_data() {
        QTest::addColumn<QByteArray>("rtu");
        QTest::addColumn<int>("transaction");
        QTest::addColumn<QByteArray>("mbap"); // empty: refused
        // Of the eight RTU bytes, the two CRC bytes are dropped. One unit byte and five PDU bytes
        // remain, so the length is 6.
        QTest::newRow("read 4 registers at 1") << hexBytes("01 03 00 00 00 04 44 09") << 1
                                               << hexBytes("00 01 00 00 00 06 01 03 00 00 00 04");
        QTest::newRow("transaction id big-endian")
            << hexBytes("01 03 00 00 00 04 44 09") << 0xA1B2
            << hexBytes("A1 B2 00 00 00 06 01 03 00 00 00 04");
        // The address query goes out as any other PDU: unit FA, function 25.
        QTest::newRow("address query") << hexBytes("FA 25 02 00 00 01 99 FE") << 7
                                       << hexBytes("00 07 00 00 00 06 FA 25 02 00 00 01");
        // The shortest request that is accepted: unit, function and CRC. Its length is 2.
        QTest::newRow("function only")
            << hexBytes("05 11 C0 2C") << 2 << hexBytes("00 02 00 00 00 02 05 11");
        // Three bytes leave no room for a function code between the address and the CRC.
        QTest::newRow("too short") << hexBytes("01 03 44") << 1 << QByteArray();
        QTest::newRow("empty") << QByteArray() << 1 << QByteArray();
        // One address byte, 254 PDU bytes and two for the CRC: one PDU byte more than
        // longestPduFits() sends.
        QTest::newRow("PDU past 253 bytes") << QByteArray(1 + 254 + 2, '\x01') << 1 << QByteArray();
    }
    void requestToMbap() {
        QFETCH(QByteArray, rtu);
        QFETCH(int, transaction);
        QFETCH(QByteArray, mbap);
        const auto out = core::mbapFromRtu(rtu, static_cast<std::uint16_t>(transaction));
        // An empty expected frame stands for a refusal, so the result must hold a frame exactly
        // when the column does.
        QCOMPARE(out.has_value(), !mbap.isEmpty());
        if (out)
            QCOMPARE(out->toHex(' '), mbap.toHex(' '));
    }

    void longestPduFits() {
        const QByteArray rtu = QByteArray(1 + core::kMaxPduSize + 2, '\x02');
        const auto out = core::mbapFromRtu(rtu, 9);
        QVERIFY(out);
        QCOMPARE(out->size(), core::kMbapHeaderSize + core::kMaxPduSize);
        // Reading the frame back shows that both directions agree on the limit. The length field
        // is 254 here, the largest accepted; the row with 255 below is refused.
        const core::MbapTake back = core::takeMbapFrame(*out);
        QVERIFY(back.frame);
        QCOMPARE(back.frame->pdu.size(), core::kMaxPduSize);
    }

    void replyToRtu_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<QByteArray>("rtu");
        QTest::newRow("one register")
            << 1 << hexBytes("03 02 00 01") << hexBytes("01 03 02 00 01 79 84");
        QTest::newRow("exception") << 5 << hexBytes("83 02") << hexBytes("05 83 02 81 30");
    }
    void replyToRtu() {
        QFETCH(int, unit);
        QFETCH(QByteArray, pdu);
        QFETCH(QByteArray, rtu);
        // The transaction id is 0 because an RTU frame has no place for it; only the unit and the
        // PDU reach the result, followed by the CRC.
        QCOMPARE(core::rtuFromMbap({0, static_cast<std::uint8_t>(unit), pdu}).toHex(' '),
                 rtu.toHex(' '));
    }

    void takeFromBuffer_data() {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<int>("transaction");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QByteArray>("pdu");
        // The error is kept as an int in the table, so the enum needs no registration with Qt's
        // type system.
        const auto error = [](core::MbapError e) { return static_cast<int>(e); };
        const int incomplete = error(core::MbapError::Incomplete);
        // 11 bytes are consumed: six up to the end of the length field, plus the length 5. The
        // error column is only a filler in rows with a frame and is not compared.
        QTest::newRow("whole reply") << hexBytes("00 03 00 00 00 05 01 03 02 00 01") << true
                                     << incomplete << 11 << 3 << 1 << hexBytes("03 02 00 01");
        // The three bytes of the next frame must stay in the buffer: 14 arrived, 11 are consumed.
        QTest::newRow("reply and the next one's start")
            << hexBytes("00 03 00 00 00 05 01 03 02 00 01 00 04 00") << true << incomplete << 11
            << 3 << 1 << hexBytes("03 02 00 01");
        QTest::newRow("header only") << hexBytes("00 03 00 00 00 05 01") << false << incomplete << 0
                                     << 0 << 0 << QByteArray();
        // 10 of 11 bytes have arrived. Consuming nothing lets the caller keep the buffer and try
        // again when more comes.
        QTest::newRow("one byte short") << hexBytes("00 03 00 00 00 05 01 03 02 00") << false
                                        << incomplete << 0 << 0 << 0 << QByteArray();
        // The length is already there, but the unit byte is not, so the header is still
        // incomplete.
        QTest::newRow("six bytes")
            << hexBytes("00 03 00 00 00 05") << false << incomplete << 0 << 0 << 0 << QByteArray();
        // Modbus has protocol id 0. The frame is complete, so this is an error and not a wait for
        // more bytes.
        QTest::newRow("protocol 1")
            << hexBytes("00 03 00 01 00 05 01 03 02 00 01") << false
            << error(core::MbapError::BadProtocol) << 0 << 0 << 0 << QByteArray();
        // A length of 1 covers the unit alone and leaves no byte for the function code.
        QTest::newRow("length 1: no function")
            << hexBytes("00 03 00 00 00 01 01") << false << error(core::MbapError::BadLength) << 0
            << 0 << 0 << QByteArray();
        QTest::newRow("length 255")
            << hexBytes("00 03 00 00 00 FF 01") << false << error(core::MbapError::BadLength) << 0
            << 0 << 0 << QByteArray();
        // Only seven bytes are there, yet the length is refused at once. Reported as incomplete,
        // it would keep the caller waiting for 65535 bytes.
        QTest::newRow("length 65535")
            << hexBytes("00 03 00 00 FF FF 01") << false << error(core::MbapError::BadLength) << 0
            << 0 << 0 << QByteArray();
    }
    void takeFromBuffer() {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, frame);
        QFETCH(int, error);
        QFETCH(int, consumed);
        QFETCH(int, transaction);
        QFETCH(int, unit);
        QFETCH(QByteArray, pdu);
        const core::MbapTake take = core::takeMbapFrame(buffer);
        QCOMPARE(take.frame.has_value(), frame);
        QCOMPARE(take.consumed, consumed);
        // Which fields count depends on the outcome: the frame's fields exist only when there is a
        // frame, and the error is compared only when there is none.
        if (frame) {
            QCOMPARE(int(take.frame->transaction), transaction);
            QCOMPARE(int(take.frame->unit), unit);
            QCOMPARE(take.frame->pdu.toHex(' '), pdu.toHex(' '));
        } else {
            QCOMPARE(static_cast<int>(take.error), error);
        }
    }
};

QTEST_APPLESS_MAIN(TestMbap)
#include "tst_mbap.moc"
