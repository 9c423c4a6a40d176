// SPDX-License-Identifier: GPL-3.0-or-later
// Any register, any function: the requests of the standard functions, the
// verdicts of their replies, the names of the exceptions, register words read
// as typed values and values written as words, and the family's names of its
// own registers. The frames' checksums were worked out apart from our
// crc16Modbus.
#include "core/modbus.h"
#include "core/registernames.h"
#include "core/registervalues.h"
#include "core/verdict.h"

#include "hexbytes.h"

#include <QTest>

using core::Function;
using core::ValueType;
using core::Verdict;
using core::WordOrder;

// Registers these types with Qt's metatype system, through which addColumn stores a cell and
// QFETCH takes it out by type. The macro specialises a template of Qt's, so it has to stand at
// global scope, outside the namespace below.
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(ValueType)
Q_DECLARE_METATYPE(WordOrder)
Q_DECLARE_METATYPE(Function)

namespace {

// Takes its argument by value, so the caller's array stays without a checksum; requests() relies
// on that when it measures the bare and the closed request in turn.
QByteArray closed(QByteArray bytes) {
    core::appendCrc(bytes);
    return bytes;
}

// Upper case with a blank between bytes, the form of the frame column, so that a failed comparison
// prints two frames that can be read side by side.
QString hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

// Gives a braced list a type that can be streamed into a table row. words({}) is the empty list,
// which written() takes to mean "refused".
QList<std::uint16_t> words(std::initializer_list<std::uint16_t> w) {
    return QList<std::uint16_t>(w);
}

} // namespace

// Qt Test runs a slot ending in _data first, then the slot of the same name once for each row it
// added. The cells of a row are matched to the columns by position, so a new column needs a new
// cell in every row of that table. The class has no fields: nothing passes from one row to the
// next.
class TstModbus : public QObject {
    Q_OBJECT

private slots:
    // Every function's request, closed by its CRC, against frames known from
    // elsewhere (the textbook examples of functions 5, 15 and 16 among them).
    void requests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("frame");
        // The length counts the whole reply, checksum included. A read gives address, function,
        // byte count, data and two CRC bytes: 0x25 = 37 coils fill 5 bytes, so 5 + 5 = 10, and 4
        // registers make 8 + 5 = 13. A write is answered in 8 bytes whatever it wrote.
        QTest::addColumn<int>("replyLength");
        QTest::newRow("01 read coils") << core::readRequest(1, Function::ReadCoils, 0x13, 0x25)
                                       << "01 01 00 13 00 25 0C 14" << 10;
        QTest::newRow("02 read discrete inputs")
            << core::readRequest(0x11, Function::ReadDiscreteInputs, 0xC4, 0x16)
            << "11 02 00 C4 00 16 BA A9" << 8;
        QTest::newRow("03 read holding registers")
            << core::readRequest(1, Function::ReadHoldingRegisters, 0, 4)
            << "01 03 00 00 00 04 44 09" << 13;
        QTest::newRow("04 read input registers")
            << core::readRequest(1, Function::ReadInputRegisters, 8, 1) << "01 04 00 08 00 01 B0 08"
            << 7;
        // A coil is switched on by the word FF 00, not by 1.
        QTest::newRow("05 write coil on")
            << core::writeCoilRequest(0x11, 0xAC, true) << "11 05 00 AC FF 00 4E 8B" << 8;
        QTest::newRow("06 write register")
            << core::writeRegisterRequest(0x11, 1, 3) << "11 06 00 01 00 03 9A 9B" << 8;
        // Coils 20..29 = 1011 0011 10: CD 01, the first coil the lowest bit.
        QTest::newRow("15 write coils")
            << core::writeCoilsRequest(
                   0x11, 0x13, {true, false, true, true, false, false, true, true, true, false})
            << "11 0F 00 13 00 0A 02 CD 01 BF 0B" << 8;
        // The request carries a byte count, 04 for two registers, and the values. The reply
        // repeats just the start address and the register count, hence 8 bytes and not 13.
        QTest::newRow("16 write registers")
            << core::writeRegistersRequest(0x11, 1, {0x000A, 0x0102})
            << "11 10 00 01 00 02 04 00 0A 01 02 C6 F0" << 8;
        // The sensor's own parameter write is the same request.
        QTest::newRow("06 the family's parameter write")
            << core::writeRegisterRequest(1, 0x0A04, 10000) << "01 06 0A 04 27 10 D1 EF" << 8;
    }

    void requests() {
        QFETCH(QByteArray, request);
        QFETCH(QString, frame);
        QFETCH(int, replyLength);
        // Compared as text, checksum and all, so both the fields and the byte order of the CRC are
        // pinned down.
        QCOMPARE(hex(closed(request)), frame);
        // The CRC does not change what the request asks for.
        QCOMPARE(core::replyLengthOf(request), replyLength);
        QCOMPARE(core::replyLengthOf(closed(request)), replyLength);
    }

    // Requests from which no reply length can be told. The answer is then 0, not a guess, and
    // judge_data() has the rows where a reply is judged without a length.
    void replyLengthUnknown_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("function 7") << hexBytes("01 07");
        QTest::newRow("function 17, report id") << hexBytes("01 11 C0 2C");
        // One byte short of address, function and two 16-bit fields, so the register count is cut
        // in half.
        QTest::newRow("too short to say") << hexBytes("01 03 00 00 00");
        // Long enough this time, but 0x83 is function 3 with the top bit set, which marks an
        // exception reply and is no function to request.
        QTest::newRow("exception form") << hexBytes("01 83 00 00 00 01");
    }

    void replyLengthUnknown() {
        QFETCH(QByteArray, request);
        QCOMPARE(core::replyLengthOf(request), 0);
    }

    // The verdict of a reply to a request of the standard functions, with the
    // length the request gives.
    void judge_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("code");
        // The lengths these three lead to: two registers give 4 + 5 = 9 bytes, ten coils give 2 +
        // 5 = 7, and the write of registers gives 8.
        const QByteArray read3 = withCrc("01 03 00 00 00 02");
        const QByteArray coils = withCrc("01 01 00 00 00 0A");
        const QByteArray write16 = withCrc("01 10 00 64 00 02 04 00 01 00 02");
        QTest::newRow("03 ok") << read3 << withCrc("01 03 04 12 34 56 78") << Verdict::Ok << 0;
        // Six bytes and their checksum make 8, and left(7) cuts into the checksum: 7 bytes where 9
        // are due.
        QTest::newRow("03 short") << read3 << withCrc("01 03 04 12 34 56").left(7) << Verdict::Short
                                  << 0;
        // Nine bytes with a matching checksum, yet the count byte says 2 where the request asked
        // for 4. The total length alone would let this pass.
        QTest::newRow("03 counts fewer bytes")
            << read3 << withCrc("01 03 02 12 34 56 78") << Verdict::Short << 0;
        // Length, station, function and count are all as expected, which leaves the checksum to
        // decide.
        QTest::newRow("03 crc") << read3 << hexBytes("01 03 04 12 34 56 78 81 08") << Verdict::Crc
                                << 0;
        // The checksum is computed over the changed station number, so it matches and the verdict
        // has to come from the address.
        QTest::newRow("03 another station")
            << read3 << withCrc("02 03 04 12 34 56 78") << Verdict::Address << 0;
        // A complete reply with one more byte behind it: 10 bytes against 9. The sum is formed
        // before it is streamed, as + binds tighter than <<.
        QTest::newRow("03 doubled")
            << read3 << withCrc("01 03 04 12 34 56 78") + "\x01" << Verdict::Long << 0;
        QTest::newRow("01 ok, two bytes of bits")
            << coils << withCrc("01 01 02 CD 01") << Verdict::Ok << 0;
        QTest::newRow("01 one byte too few")
            << coils << withCrc("01 01 01 CD") << Verdict::Short << 0;
        QTest::newRow("16 echo") << write16 << withCrc("01 10 00 64 00 02") << Verdict::Ok << 0;
        // Function 6 answers in 8 bytes too, and the checksum matches, so the function byte is the
        // one thing wrong.
        QTest::newRow("16 answered by another function")
            << write16 << withCrc("01 06 00 64 00 02") << Verdict::Function << 0;
        QTest::newRow("05 echo") << withCrc("01 05 00 03 FF 00") << withCrc("01 05 00 03 FF 00")
                                 << Verdict::Ok << 0;
        // An exception reply has 5 bytes, fewer than the 9 expected, and must still be told apart
        // from a short reply. Its function byte is the requested one plus 0x80: 03 becomes 83.
        for (int code : {0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B}) {
            QByteArray ex = hexBytes("01 83");
            ex += static_cast<char>(code);
            // A gateway's 0A and 0B: no reply from the device behind it.
            const bool gateway = code == 0x0A || code == 0x0B;
            QTest::addRow("03 exception %02X", code)
                << read3 << closed(ex) << (gateway ? Verdict::Gateway : Verdict::Exception) << code;
        }
        // Function 16 is 0x10, so its exception form is 0x90.
        QTest::newRow("16 exception 02")
            << write16 << withCrc("01 90 02") << Verdict::Exception << 2;
        // A function the tool does not know: every byte that came, checked
        // by its CRC, its sender and its function.
        QTest::newRow("17 any length")
            << withCrc("01 11") << withCrc("01 11 03 AA BB CC") << Verdict::Ok << 0;
        // With no expected length to compare, the damaged checksum is what gives this reply away.
        QTest::newRow("17 crc") << withCrc("01 11") << hexBytes("01 11 03 AA BB CC 00 00")
                                << Verdict::Crc << 0;
        // The checksum does not match here either (that of 01 11 is C0 2C, not 03 AA), so this row
        // also fixes the order: too few bytes is reported ahead of a bad checksum.
        QTest::newRow("17 too little for a reply")
            << withCrc("01 11") << hexBytes("01 11 03 AA") << Verdict::Short << 0;
        QTest::newRow("17 exception 01")
            << withCrc("01 11") << withCrc("01 91 01") << Verdict::Exception << 1;
    }

    void judge() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(Verdict, verdict);
        QFETCH(int, code);
        const core::Judgement j = core::judgeReply(core::RequestKind::Register, request, reply);
        // Compares the words, not the enum values, so a failure prints a readable verdict. This
        // only works while each verdict has a word of its own.
        QCOMPARE(core::verdictWord(j.verdict), core::verdictWord(verdict));
        QCOMPARE(j.exceptionCode, code);
    }

    void exceptionNames_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("01") << 0x01 << "01 illegal function";
        QTest::newRow("02") << 0x02 << "02 illegal data address";
        QTest::newRow("03") << 0x03 << "03 illegal data value";
        QTest::newRow("04") << 0x04 << "04 device failure";
        QTest::newRow("0A") << 0x0A << "0A gateway path unavailable";
        QTest::newRow("0B") << 0x0B << "0B gateway target device failed to respond";
        // A code without a name still shows its two hex digits, with no blank after them.
        QTest::newRow("unknown") << 0x2F << "2F";
    }

    void exceptionNames() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(core::exceptionText(code), text);
    }

    void bits_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("bits");
        // Each byte is read from its lowest bit: CD = 1100 1101 gives 10110011, and 01 gives 1 and
        // 0 before the count of ten is reached. The six bits left are padding.
        QTest::newRow("ten of two bytes") << withCrc("01 01 02 CD 01") << 10 << "1011001110";
        QTest::newRow("one") << withCrc("01 02 01 01") << 1 << "1";
        // The reply holds one byte where two were asked for: what is there.
        QTest::newRow("fewer than asked") << withCrc("01 01 01 CD") << 10 << "10110011";
        // An empty reply has not even a count byte; the result is no bits, not an error.
        QTest::newRow("nothing") << QByteArray() << 8 << "";
    }

    void bits() {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        QFETCH(QString, bits);
        // Starts as a null string, which QCOMPARE holds equal to the empty text of the last row.
        QString got;
        for (bool b : core::bitsOf(reply, count))
            got += b ? u'1' : u'0';
        QCOMPARE(got, bits);
    }

    // Register words read as each type, in both word orders.
    void typed_data() {
        QTest::addColumn<QList<std::uint16_t>>("regs");
        QTest::addColumn<ValueType>("type");
        QTest::addColumn<WordOrder>("order");
        QTest::addColumn<QStringList>("texts");
        const auto B = WordOrder::Big;
        const auto L = WordOrder::Little;
        QTest::newRow("u16") << words({0, 65535, 1234}) << ValueType::U16 << B
                             << QStringList{"0", "65535", "1234"};
        // Two's complement: 0xFFFE is 65534 - 65536 = -2, and 0x8000 is the lowest value, -32768.
        QTest::newRow("s16") << words({0xFFFE, 0x7FFF, 0x8000}) << ValueType::S16 << B
                             << QStringList{"-2", "32767", "-32768"};
        QTest::newRow("hex") << words({0x00AB, 0xA001}) << ValueType::Hex << B
                             << QStringList{"0x00AB", "0xA001"};
        QTest::newRow("bits") << words({0x8001}) << ValueType::Bits << B
                              << QStringList{"1000000000000001"};
        // The first register is the high word: 0x1234 * 65536 + 0x5678 = 305419896. The next row
        // swaps the words, giving 0x56781234 = 1450709556; the bytes inside a register keep their
        // order.
        QTest::newRow("u32 big") << words({0x1234, 0x5678}) << ValueType::U32 << B
                                 << QStringList{"305419896"};
        QTest::newRow("u32 little")
            << words({0x1234, 0x5678}) << ValueType::U32 << L << QStringList{"1450709556"};
        QTest::newRow("s32 big") << words({0xFFFF, 0xFFFE}) << ValueType::S32 << B
                                 << QStringList{"-2"};
        QTest::newRow("s32 little")
            << words({0xFFFE, 0xFFFF}) << ValueType::S32 << L << QStringList{"-2"};
        // Four registers make two values. 0xBDCCCCCD is only the single nearest to -0.1, and the
        // text must be the short "-0.1", without the digits that widening to double would bring
        // out.
        QTest::newRow("f32 big") << words({0x3FC0, 0x0000, 0xBDCC, 0xCCCD}) << ValueType::F32 << B
                                 << QStringList{"1.5", "-0.1"};
        QTest::newRow("f32 little")
            << words({0x0000, 0x3FC0}) << ValueType::F32 << L << QStringList{"1.5"};
        // Read values that are not finite are shown as text, while written_data() has "nan"
        // refused as input.
        QTest::newRow("f32 not a number") << words({0x7FC0, 0x0000, 0xFF80, 0x0000})
                                          << ValueType::F32 << B << QStringList{"nan", "-inf"};
        // A register left over is no 32-bit value.
        QTest::newRow("u32 odd count")
            << words({0, 1, 2}) << ValueType::U32 << B << QStringList{"1"};
    }

    void typed() {
        QFETCH(QList<std::uint16_t>, regs);
        QFETCH(ValueType, type);
        QFETCH(WordOrder, order);
        QFETCH(QStringList, texts);
        QStringList got;
        int offset = 0;
        for (const core::TypedValue& v : core::typedValues(regs, type, order)) {
            // Offsets count registers, not values: two F32 values stand at 0 and 2. The window of
            // a value in the list is thus checked along with its text.
            QCOMPARE(v.offset, offset);
            offset += core::registersPerValue(type);
            got << v.text;
        }
        QCOMPARE(got, texts);
    }

    // Values written: the words each gives, and the texts a type refuses.
    void written_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ValueType>("type");
        QTest::addColumn<WordOrder>("order");
        QTest::addColumn<QList<std::uint16_t>>("regs"); // empty: refused
        const auto B = WordOrder::Big;
        const auto L = WordOrder::Little;
        QTest::newRow("u16") << "65535" << ValueType::U16 << B << words({0xFFFF});
        QTest::newRow("u16 hex") << "0xA001" << ValueType::U16 << B << words({0xA001});
        // 65536 is one past the range; it must be refused and not wrap round to 0.
        QTest::newRow("u16 too big") << "65536" << ValueType::U16 << B << words({});
        QTest::newRow("u16 negative") << "-1" << ValueType::U16 << B << words({});
        QTest::newRow("u16 no digits after 0x") << "0x" << ValueType::U16 << B << words({});
        QTest::newRow("s16") << "-2" << ValueType::S16 << B << words({0xFFFE});
        QTest::newRow("s16 too small") << "-32769" << ValueType::S16 << B << words({});
        QTest::newRow("u32 big") << "305419896" << ValueType::U32 << B << words({0x1234, 0x5678});
        QTest::newRow("u32 little")
            << "0x12345678" << ValueType::U32 << L << words({0x5678, 0x1234});
        QTest::newRow("s32 little") << "-2" << ValueType::S32 << L << words({0xFFFE, 0xFFFF});
        QTest::newRow("f32 big") << "1.5" << ValueType::F32 << B << words({0x3FC0, 0x0000});
        // -0.1 is 0xBDCCCCCD as a single; in little order its low word CCCD comes first.
        QTest::newRow("f32 little") << "-0.1" << ValueType::F32 << L << words({0xCCCD, 0xBDCC});
        // The largest single is about 3.4e38, so 1e39 would turn into infinity.
        QTest::newRow("f32 beyond single") << "1e39" << ValueType::F32 << B << words({});
        QTest::newRow("f32 not a number") << "nan" << ValueType::F32 << B << words({});
        QTest::newRow("bits") << "1000000000000001" << ValueType::Bits << B << words({0x8001});
        // Bits takes exactly sixteen digits here; fifteen are refused, not padded with a zero.
        QTest::newRow("bits fifteen") << "100000000000001" << ValueType::Bits << B << words({});
        // A leading blank is refused, not trimmed away.
        QTest::newRow("blank") << " 1" << ValueType::U16 << B << words({});
    }

    void written() {
        QFETCH(QString, text);
        QFETCH(ValueType, type);
        QFETCH(WordOrder, order);
        QFETCH(QList<std::uint16_t>, regs);
        const auto got = core::registersOfValue(text, type, order);
        // An empty list stands for a refusal, so the result must hold no value. The return keeps
        // such a row from the dereferences further down.
        if (regs.isEmpty()) {
            QVERIFY2(!got, qPrintable(text));
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, regs);
        // What is written reads back as it was typed (a number typed in hex
        // reads back in decimal).
        const auto back = core::typedValues(*got, type, order);
        // Checked ahead of front(), which must not be called on an empty list.
        QCOMPARE(back.size(), 1);
        // 0xA001, for one, comes back as 40961, so rows typed in hex stop at the count.
        if (!text.startsWith(u"0x"))
            QCOMPARE(back.front().text, text);
    }

    void names() {
        QCOMPARE(core::valueTypeOf(u"f32"), ValueType::F32);
        // Type names are matched by case; an unknown name gives no value instead of a default.
        QCOMPARE(core::valueTypeOf(u"F32"), std::nullopt);
        // Takes each type to its name and back. The loop counts on the enum running from 0 without
        // gaps and ending with Bits, so a type added after Bits needs a new bound here.
        for (int t = 0; t <= static_cast<int>(ValueType::Bits); ++t)
            QCOMPARE(core::valueTypeOf(core::valueTypeName(ValueType(t))), ValueType(t));
        QCOMPARE(core::wordOrderOf(u"little"), WordOrder::Little);
        QCOMPARE(core::wordOrderOf(u"middle"), std::nullopt);
    }

    // The family's registers, named with units and scaled as the window
    // shows them; other registers and the bits have no names.
    void family_data() {
        QTest::addColumn<Function>("function");
        QTest::addColumn<int>("address");
        // Held as int for plain literals in the rows; family() narrows it to the 16 bits of a
        // register.
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("name"); // empty: none
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("value");
        QTest::newRow("illuminance") << Function::ReadHoldingRegisters << 0 << 1234 << "illuminance"
                                     << "LX"
                                     << "1234";
        // 0xFBE6 is 64486 - 65536 = -1050, in hundredths -10.50. Below zero both decimals stay,
        // whereas the humidity of the next row, 4560, drops its last zero and reads 45.6.
        QTest::newRow("temperature below zero")
            << Function::ReadHoldingRegisters << 1 << 0xFBE6 << "temperature"
            << "℃"
            << "-10.50";
        QTest::newRow("humidity, input registers")
            << Function::ReadInputRegisters << 2 << 4560 << "humidity"
            << "%RH"
            << "45.6";
        QTest::newRow("wind") << Function::ReadHoldingRegisters << 3 << 320 << "wind"
                              << "m/S"
                              << "3.2";
        // The coefficient is held in ten-thousandths and keeps four decimals: 10000 is 1.0000, and
        // 25000 written further down is 2.5000.
        QTest::newRow("scaling read")
            << Function::ReadHoldingRegisters << 4 << 10000 << "scaling_coefficient"
            << ""
            << "1.0000";
        QTest::newRow("mode read")
            << Function::ReadHoldingRegisters << 5 << 2 << "communication_mode"
            << ""
            << "2";
        QTest::newRow("interval read")
            << Function::ReadInputRegisters << 6 << 30 << "upload_interval"
            << "s"
            << "30";
        QTest::newRow("past the parameters") << Function::ReadHoldingRegisters << 7 << 1 << ""
                                             << ""
                                             << "";
        QTest::newRow("scaling written")
            << Function::WriteSingleRegister << 0x0A04 << 25000 << "scaling_coefficient"
            << ""
            << "2.5000";
        // Function 16 finds the same names as function 6 at the write addresses.
        QTest::newRow("interval written, several")
            << Function::WriteMultipleRegisters << 0x0A06 << 60 << "upload_interval"
            << "s"
            << "60";
        QTest::newRow("address written")
            << Function::WriteSingleRegister << 0x0B00 << 5 << "address"
            << ""
            << "5";
        // The write addresses are no registers read, and 0..6 none written.
        QTest::newRow("0x0A04 read") << Function::ReadHoldingRegisters << 0x0A04 << 1 << ""
                                     << ""
                                     << "";
        // Address 4 does have a name when it is read, as shown above, so the lookup has to go by
        // function and address together.
        QTest::newRow("4 written") << Function::WriteSingleRegister << 4 << 1 << ""
                                   << ""
                                   << "";
        // Address 0 would be the illuminance if the function were not looked at.
        QTest::newRow("coil 0") << Function::ReadCoils << 0 << 1 << ""
                                << ""
                                << "";
    }

    void family() {
        QFETCH(Function, function);
        QFETCH(int, address);
        QFETCH(int, raw);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, value);
        const auto r = core::familyRegister(function, address, static_cast<std::uint16_t>(raw));
        // An empty name means that no register may be found; the return is needed because the
        // checks below dereference the result.
        if (name.isEmpty()) {
            QVERIFY(!r);
            return;
        }
        QVERIFY(r);
        QCOMPARE(r->name, name);
        QCOMPARE(r->unit, unit);
        QCOMPARE(r->value, value);
    }

    void wholeOrHex_data() {
        QTest::addColumn<QString>("text");
        // -1 can stand for a refusal because a text with a sign is not accepted, so no row expects
        // a negative number.
        QTest::addColumn<qlonglong>("value"); // -1: refused
        QTest::newRow("decimal") << "2564" << 2564LL;
        QTest::newRow("hex") << "0x0A04" << 2564LL;
        QTest::newRow("upper X") << "0XB00" << 2816LL;
        QTest::newRow("sign") << "+1" << -1LL;
        // Without the 0x prefix the digits are decimal: 1A is refused, not taken as 26.
        QTest::newRow("hex digit in decimal") << "1A" << -1LL;
        QTest::newRow("empty") << "" << -1LL;
        // 0x100000000 is 2^32, the first number that no longer fits 32 bits.
        QTest::newRow("past 32 bits") << "0x100000000" << -1LL;
        // A digit by Unicode's reckoning but not one of ASCII 0 to 9, so a test for digits in
        // general would let it in.
        QTest::newRow("fullwidth digit") << "１" << -1LL;
    }

    void wholeOrHex() {
        QFETCH(QString, text);
        QFETCH(qlonglong, value);
        const auto got = core::wholeOrHex(text);
        // The cast gives both branches the column's type, so a refusal compares as -1 and not as a
        // large unsigned number.
        QCOMPARE(got ? qlonglong(*got) : -1LL, value);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output included after
// it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstModbus)
#include "tst_modbus.moc"
