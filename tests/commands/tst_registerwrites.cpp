// SPDX-License-Identifier: GPL-3.0-or-later
// The write a value edited in the registers window's table becomes, by the
// function of the read it was shown by and its type; and the raw field's
// bytes in hexadecimal.
#include "commands/registermaster.h"
#include "core/frames.h"

#include <QTest>

using core::Function;
using core::ValueType;
using core::WordOrder;

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
class TestRegisterWrites : public QObject {
    Q_OBJECT

private slots:
    void writeRequest_data() {
        QTest::addColumn<Function>("function");
        QTest::addColumn<ValueType>("type");
        QTest::addColumn<WordOrder>("order");
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("request"); // without its CRC; empty: none
        const auto F3 = Function::ReadHoldingRegisters;
        // One register goes out with function 06: station 01, address 0006, value 30 as 00 1E.
        QTest::newRow("u16 with 6") << F3 << ValueType::U16 << WordOrder::Big << 6 << "30"
                                    << QByteArray::fromHex("01 06 00 06 00 1E");
        // Negative values travel as two's complement, so -1 is FF FF.
        QTest::newRow("s16 negative") << F3 << ValueType::S16 << WordOrder::Big << 1 << "-1"
                                      << QByteArray::fromHex("01 06 00 01 FF FF");
        QTest::newRow("hex typed") << F3 << ValueType::Hex << WordOrder::Big << 0x0A04 << "0x2710"
                                   << QByteArray::fromHex("01 06 0A 04 27 10");
        // A 32-bit value fills two registers and needs function 16 (hex 10): address 100 as 00 64,
        // 2 registers, 4 bytes, then 21.5 as the float 41AC0000, high word first.
        QTest::newRow("f32 big with 16") << F3 << ValueType::F32 << WordOrder::Big << 100 << "21.5"
                                         << QByteArray::fromHex("01 10 00 64 00 02 04 41 AC 00 00");
        // 65536 is 00010000. Little order swaps the two words, giving 0000 0001, but the bytes
        // inside each word stay high first.
        QTest::newRow("u32 little with 16")
            << F3 << ValueType::U32 << WordOrder::Little << 100 << "65536"
            << QByteArray::fromHex("01 10 00 64 00 02 04 00 00 00 01");
        // Function 05 has just two values for a coil: FF 00 for on and 00 00 for off.
        QTest::newRow("coil on with 5") << Function::ReadCoils << ValueType::Bits << WordOrder::Big
                                        << 3 << "on" << QByteArray::fromHex("01 05 00 03 FF 00");
        QTest::newRow("coil 0 with 5") << Function::ReadCoils << ValueType::Bits << WordOrder::Big
                                       << 3 << "0" << QByteArray::fromHex("01 05 00 03 00 00");
        // Refused, not taken as on for being other than zero.
        QTest::newRow("coil of 2")
            << Function::ReadCoils << ValueType::Bits << WordOrder::Big << 3 << "2" << QByteArray();
        // One past the 16-bit range gives no request, where a wrapped value would write 0.
        QTest::newRow("u16 out of range")
            << F3 << ValueType::U16 << WordOrder::Big << 0 << "65536" << QByteArray();
        // The text is a valid value here and in the next row, so the function of the read alone
        // rules out the write.
        QTest::newRow("input registers are read only")
            << Function::ReadInputRegisters << ValueType::U16 << WordOrder::Big << 0 << "1"
            << QByteArray();
        QTest::newRow("discrete inputs are read only")
            << Function::ReadDiscreteInputs << ValueType::Bits << WordOrder::Big << 0 << "1"
            << QByteArray();
    }
    void writeRequest() {
        QFETCH(Function, function);
        QFETCH(ValueType, type);
        QFETCH(WordOrder, order);
        QFETCH(int, address);
        QFETCH(QString, text);
        QFETCH(QByteArray, request);
        commands::RegisterRead read;
        // Gives the leading 01 of each expected request.
        read.station = 1;
        read.function = function;
        read.type = type;
        read.order = order;
        const auto got = commands::writeRequestFor(read, address, text);
        // Has to return here, since there is no request to dereference below.
        if (request.isEmpty()) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        // The last two bytes are the CRC, which the rows leave out; it is checked over the whole
        // frame below.
        QCOMPARE(got->left(got->size() - 2).toHex(' '), request.toHex(' '));
        QVERIFY(core::crcCloses(*got));
    }

    void hexBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes"); // empty: no bytes
        QTest::newRow("blanks") << "01 03 00 00 00 02" << QByteArray::fromHex("010300000002");
        QTest::newRow("none") << "0103" << QByteArray::fromHex("0103");
        QTest::newRow("lower case") << " 0a ff " << QByteArray::fromHex("0AFF");
        // A lone digit refuses the whole text, including the complete byte 01 before it.
        QTest::newRow("odd digit") << "01 0" << QByteArray();
        // QByteArray::fromHex skips characters that are not hexadecimal, so it can't detect this
        // by itself.
        QTest::newRow("not hex") << "01 0G" << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
    }
    void hexBytes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const auto got = commands::hexBytes(text);
        // An empty text must give no value at all: an optional holding an empty array would fail
        // the last row.
        QCOMPARE(got.has_value(), !bytes.isEmpty());
        if (got)
            QCOMPARE(*got, bytes);
    }
};

QTEST_GUILESS_MAIN(TestRegisterWrites)
#include "tst_registerwrites.moc"
