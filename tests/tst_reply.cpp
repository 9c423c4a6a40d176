// The receive event handler: counting, the receive dump and the decoding of
// blocks by reply kind, through the real window on the fake serial control.
#include "core/reply.h"
#include "windowfixture.h"

#include "hexbytes.h"

#include <QTest>

namespace {
// Address 02, function 03, byte count 08, the registers 1234, FBE6, 1770 and 00C8, then two
// checksum bytes: 13 bytes in all.
const char* kFourValues = "02 03 08 12 34 FB E6 17 70 00 C8 76 21";
} // namespace

class TestReply : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    // Arms the receive side as a command of the given kind would.
    void arm(int kind, int length, int threshold) {
        // The casts let a test set kinds and lengths as plain numbers, including ones at the edge
        // of the range.
        f->w->session.RecKind = static_cast<core::ReplyKind>(kind);
        f->w->session.RecLength = static_cast<std::int16_t>(length);
        f->comm.setRThreshold(threshold);
        // Drops the operations recorded so far, so that a later takeOps() shows just what the
        // handler did.
        f->comm.takeOps();
    }
    QStringList values() const {
        QStringList v;
        for (QLineEdit* box : f->w->txtValue)
            v << box->text();
        return v;
    }
    // Decoding a value turns its box black, so a box still red afterwards was not filled.
    void paintRed() {
        for (QLineEdit* box : f->w->txtValue)
            ui::FrmMain::setTextColor(box, Qt::red);
    }

private slots:
    void init() {
        // Each test gets a new window, so counts start at 0 and the boxes hold their initial
        // texts.
        f = std::make_unique<WindowFixture>();
        f->startWith(1, 9600);
        QVERIFY(f->comm.portOpen());
    }
    void cleanup() { f.reset(); }

    void measurementText_data() {
        // clang-format off
        QTest::addColumn<int>("v");
        // Channel 0 shows the register as an unsigned whole number, while channel 1 shows
        // hundredths with a sign.
        QTest::addColumn<QString>("channel0");
        QTest::addColumn<QString>("channel1");
        QTest::addColumn<bool>("error");
        QTest::newRow("0000") << 0x0000 << "0" << "0" << false;
        QTest::newRow("0001") << 0x0001 << "1" << "0.01" << false;
        QTest::newRow("0032") << 0x0032 << "50" << "0.5" << false;
        QTest::newRow("04D2") << 0x04D2 << "1234" << "12.34" << false;
        QTest::newRow("09E2") << 0x09E2 << "2530" << "25.3" << false;
        QTest::newRow("4E20") << 0x4E20 << "20000" << "200" << false;
        // 20000 is the last value read as positive. From 20001 on 65536 is subtracted: 20001 -
        // 65536 = -45535, shown as "-455.35". Negative texts keep both decimals ("-1.00"),
        // positive ones drop trailing zeros ("25.3").
        QTest::newRow("4E21") << 0x4E21 << "20001" << "-455.35" << false;
        QTest::newRow("FBE6") << 0xFBE6 << "64486" << "-10.50" << false;
        QTest::newRow("FFFE") << 0xFFFE << "65534" << "-0.02" << false;
        // In channel 1 FFFF is an error reading rather than -0.01: the box shows "0" and the count
        // rises once more.
        QTest::newRow("FFFF") << 0xFFFF << "65535" << "0" << true;
        QTest::newRow("FF9C") << 0xFF9C << "65436" << "-1.00" << false;
        // clang-format on
    }
    void measurementText() {
        QFETCH(int, v);
        QFETCH(QString, channel0);
        QFETCH(QString, channel1);
        QFETCH(bool, error);
        // Channels 0 and 1 of one block: 01 03 04 00 00 HH LL, then HH LL again in channel 1.
        arm(1, 9, 9);
        // Three header bytes, two registers and two checksum bytes make the 9 bytes armed above.
        // The zero checksum does not keep the pairs from being decoded.
        QByteArray block = hexBytes("01 03 04");
        // Registers travel high byte first: 0x09E2 goes out as 09 E2.
        block += char(v >> 8);
        block += char(v & 0xFF);
        block += char(v >> 8);
        block += char(v & 0xFF);
        block += hexBytes("00 00");
        const int before = f->w->session.RecCount;
        f->comm.deliver(block);
        QCOMPARE(f->w->txtValue[0]->text(), channel0);
        QCOMPARE(f->w->txtValue[1]->text(), channel1);
        // One for the receive event, and one more when channel 1 holds the error reading.
        QCOMPARE(f->w->session.RecCount, before + 1 + (error ? 1 : 0));
        QCOMPARE(f->w->lblErrCounter->text(), QString::number(f->w->session.RecCount));
    }

    void fourValues() {
        // 13 is 3 header bytes, 4 registers of 2 bytes and 2 checksum bytes, so all four boxes are
        // filled.
        arm(1, 13, 13);
        paintRed();
        f->comm.deliver(hexBytes(kFourValues));
        // 0x1234 is 4660 as it stands; 0xFBE6 is 64486 - 65536 = -1050, thus "-10.50"; 0x1770 is
        // 6000, thus "60"; 0x00C8 is 200, thus "2".
        QCOMPARE(values(), QStringList({"4660", "-10.50", "60", "2"}));
        for (QLineEdit* box : f->w->txtValue)
            QCOMPARE(ui::FrmMain::textColor(box), QColor(Qt::black));
        QCOMPARE(f->w->session.RecCount, 1);
        QCOMPARE(f->w->lblErrCounter->text(), QString("1"));
        // The dump puts a space before each byte, the first included.
        QCOMPARE(f->w->txtState->toPlainText(), QString(" 02 03 08 12 34 FB E6 17 70 00 C8 76 21"));
        QCOMPARE(f->w->frontImage(), f->w->imgConnected);
        // Only measurement replies re-arm the receive side, after their pairs.
        QCOMPARE(f->comm.takeOps(), QStringList({"Input", "InBufferCount=0", "InBufferCount=0",
                                                 "InputLen=0", "InputMode=1"}));
    }

    // FF FF sits in channel 1, so the single block adds 1 for the event and 1 for the error.
    void errorReadingCountsTwice() {
        arm(1, 13, 13);
        f->comm.deliver(hexBytes("02 03 08 12 34 FF FF 17 70 00 C8 6A 67"));
        QCOMPARE(f->w->txtValue[1]->text(), QString("0"));
        QCOMPARE(f->w->session.RecCount, 2);
        QCOMPARE(f->w->lblErrCounter->text(), QString("2"));
    }

    // Channel 0 covers the full unsigned range, so FF FF there is the value 65535 and adds nothing
    // to the count.
    void errorReadingInChannel0IsAValue() {
        arm(1, 13, 13);
        f->comm.deliver(hexBytes("02 03 08 FF FF FB E6 17 70 00 C8 00 00"));
        QCOMPARE(f->w->txtValue[0]->text(), QString("65535"));
        QCOMPARE(f->w->session.RecCount, 1);
    }

    // The length of 15 spans five registers for four boxes. The fifth, FF FF, has no box to show
    // it but still counts as an error reading, hence 2.
    void fifthPairCountedButNotShown() {
        arm(1, 15, 15);
        f->comm.deliver(hexBytes("01 03 0A 00 01 00 02 00 03 00 04 FF FF 00 00"));
        QCOMPARE(values(), QStringList({"1", "0.02", "0.03", "0.04"}));
        QCOMPARE(f->w->session.RecCount, 2);
    }

    void noPairsForShortLength_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("5") << 5;
        QTest::newRow("0") << 0;
        // The lowest value RecLength can hold; it must yield no pairs, just as 0 does.
        QTest::newRow("-32768") << -32768;
    }
    void noPairsForShortLength() {
        QFETCH(int, length);
        // The threshold of 4 is below the block's 5 bytes, so the event comes and it is the length
        // alone that prevents decoding.
        arm(1, length, 4);
        paintRed();
        f->comm.deliver(hexBytes("01 03 02 12 34"));
        QCOMPARE(values(), QStringList({"0", "0", "0", "0"}));
        QCOMPARE(ui::FrmMain::textColor(f->w->txtValue[0]), QColor(Qt::red));
        QCOMPARE(f->w->txtState->toPlainText(), QString(" 01 03 02 12 34"));
        QCOMPARE(f->w->frontImage(), f->w->imgConnected);
        // The receive side is re-armed even when no pair was decoded.
        QVERIFY(f->comm.takeOps().contains("InputLen=0"));
    }

    void longerBlockOnlyDecodesRecLength() {
        // 7 bytes leave room for one register, 00 07. The bytes from AA on appear in the dump but
        // fill no box, even though more pairs could be read from them.
        arm(1, 7, 7);
        f->comm.deliver(hexBytes("01 03 02 00 07 AA BB 00 09"));
        QCOMPARE(values(), QStringList({"7", "0", "0", "0"}));
        QCOMPARE(f->w->txtState->toPlainText(), QString(" 01 03 02 00 07 AA BB 00 09"));
    }

    void shortBlockKeepsUnfilledBoxes() {
        // Nine bytes for four registers: channel 3's pair never arrived, so
        // its box keeps its text and stays red.
        arm(1, 13, 9);
        paintRed();
        // A text of its own tells an untouched box from one that was filled with "0".
        f->w->txtValue[3]->setText("old");
        f->comm.deliver(hexBytes("02 03 08 12 34 FB E6 17 70"));
        QCOMPARE(values(), QStringList({"4660", "-10.50", "60", "old"}));
        QCOMPARE(ui::FrmMain::textColor(f->w->txtValue[3]), QColor(Qt::red));
        // A pair cut after its high byte is not decoded either.
        arm(1, 13, 10);
        f->comm.deliver(hexBytes("02 03 08 12 34 FB E6 17 70 00"));
        QCOMPARE(f->w->txtValue[3]->text(), QString("old"));
    }

    void uploadAfterFourRegisterQuery() {
        // Listening arms 11 bytes while RecLength stays 13: the fourth pair is
        // the block's own checksum.
        arm(1, 13, 11);
        f->comm.deliver(hexBytes("01 03 06 00 64 09 E2 13 88 AB CD"));
        // The checksum bytes AB CD read as a register give 43981 - 65536 = -21555, shown as
        // "-215.55".
        QCOMPARE(values(), QStringList({"100", "25.3", "50", "-215.55"}));
    }

    // The same register, 0x2710 = 10000, is read for each parameter: index 0 divides it by 10000
    // and keeps four decimals, while 1 and 2 show it whole.
    void parameterValue_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("coefficient 1.0000") << 0 << "1.0000";
        QTest::newRow("mode 10000") << 1 << "10000";
        QTest::newRow("interval 10000") << 2 << "10000";
    }
    void parameterValue() {
        QFETCH(int, index);
        QFETCH(QString, text);
        // The reply itself does not say which parameter it answers; ParamIndex picks the box and
        // the format.
        f->w->session.ParamIndex = static_cast<std::int16_t>(index);
        arm(2, 7, 7);
        f->comm.deliver(hexBytes("02 03 02 27 10 E6 78"));
        QCOMPARE(f->w->txtsetValue[index]->text(), text);
        QCOMPARE(f->w->frontImage(), f->w->imgConnected);
        // The block is read and the buffer emptied, without the re-arming that follows a
        // measurement.
        QCOMPARE(f->comm.takeOps(), QStringList({"Input", "InBufferCount=0"}));
    }

    void coefficientFormat() {
        // The ends of the register's range: 65535 is the largest coefficient, and small values are
        // padded with zeros to four decimals.
        QCOMPARE(core::formatParameter(0, 65535), QString("6.5535"));
        QCOMPARE(core::formatParameter(0, 5), QString("0.0005"));
        QCOMPARE(core::formatParameter(0, 0), QString("0.0000"));
    }

    void shortParameterBlockChangesNothing() {
        // The threshold of 4 lets the cut block through. Its register has just the high byte 27,
        // so the box keeps its text while the dump still shows what came.
        arm(2, 7, 4);
        f->comm.deliver(hexBytes("02 03 02 27"));
        QCOMPARE(f->w->txtsetValue[0]->text(), QString("1.0000"));
        QCOMPARE(f->w->txtState->toPlainText(), QString(" 02 03 02 27"));
    }

    void deviceAddress_data() {
        // clang-format off
        QTest::addColumn<QString>("block");
        // An address is taken from byte 3 of a six-byte address answer whose checksum matches: 05
        // gives "5" and 23 gives "35". Every other row leaves the "1" set beforehand.
        QTest::addColumn<QString>("address"); // both address fields after the block
        QTest::newRow("query answer FA 25 01 05") << "FA 25 01 05 E0 A4" << "5";
        QTest::newRow("change answer from 35") << "23 06 01 23 AB E8" << "35";
        // A matching checksum is not enough: byte 3 is BF here, and reading it as an address would
        // give 191.
        QTest::newRow("upload frame, checksum right") << "01 03 06 BF 40 09 E2 13 88 94 89" << "1";
        QTest::newRow("parameter reply") << "01 03 02 BF 00 C8 74" << "1";
        QTest::newRow("exception reply") << "01 86 02 C3 A1" << "1";
        QTest::newRow("query answer, checksum damaged") << "FA 25 01 05 E0 A5" << "1";
        QTest::newRow("query answer, address damaged") << "FA 25 01 06 E0 A4" << "1";
        QTest::newRow("query answer, no checksum") << "FA 25 01 05 00 00" << "1";
        // The length has to match as well, since the first six bytes alone would be a valid
        // answer.
        QTest::newRow("query answer and a stray byte") << "FA 25 01 05 E0 A4 55" << "1";
        QTest::newRow("cut after three bytes") << "FA 25 01" << "1";
        // clang-format on
    }
    void deviceAddress() {
        QFETCH(QString, block);
        QFETCH(QString, address);
        // Both fields start from the same known text, so a rejected block shows as "1" in each.
        f->w->txtSetID[0]->setText("1");
        f->w->txtStationID->setText("1");
        const QByteArray bytes = hexBytes(qPrintable(block));
        // The whole block in one receive event, short ones included.
        arm(5, 7, int(bytes.size()));
        f->comm.deliver(bytes);
        QCOMPARE(f->w->txtSetID[0]->text(), address);
        QCOMPARE(f->w->txtStationID->text(), address);
        // Whatever the block, it is shown and counted.
        QCOMPARE(f->w->txtState->toPlainText(), u' ' + block);
        QCOMPARE(f->w->session.RecCount, 1);
        QCOMPARE(f->w->frontImage(), f->w->imgConnected);
    }

    void kindsThatDecodeNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("parameter write") << 3;
        QTest::newRow("before any command") << 0;
    }
    void kindsThatDecodeNothing() {
        QFETCH(int, kind);
        // The block's 8 bytes pass the threshold of 6 and are handled as one, so the dump shows
        // all of them and the count rises by one.
        arm(kind, 6, 6);
        f->comm.deliver(hexBytes("01 06 0A 04 27 10 D1 EF"));
        QCOMPARE(values(), QStringList({"0", "0", "0", "0"}));
        QCOMPARE(f->w->txtsetValue[0]->text(), QString("1.0000"));
        QCOMPARE(f->w->txtStationID->text(), QString("1"));
        QCOMPARE(f->w->txtState->toPlainText(), QString(" 01 06 0A 04 27 10 D1 EF"));
        QCOMPARE(f->w->session.RecCount, 1);
        QCOMPARE(f->w->frontImage(), f->w->imgConnected);
    }

    void nonDataEventOnlyCounts() {
        f->w->txtState->setPlainText("before");
        // Put in front first, so that the check below would notice the handler switching to the
        // connected image.
        f->w->imgNotConnected->raise();
        // Any event code but the receive one leaves the buffer unread, which the empty list of
        // operations confirms.
        f->comm.raiseEvent(1001);
        QCOMPARE(f->w->session.RecCount, 1);
        QCOMPARE(f->w->lblErrCounter->text(), QString("1"));
        QCOMPARE(f->w->txtState->toPlainText(), QString("before"));
        QCOMPARE(f->w->frontImage(), f->w->imgNotConnected);
        QCOMPARE(f->comm.takeOps(), QStringList());
    }

    void dataEventOnEmptyBufferOnlyCounts() {
        f->w->txtState->setPlainText("before");
        // Raised by hand with nothing delivered: the event counts, but there is no block to
        // replace the dump's text.
        f->comm.raiseEvent(serial::kEvReceive);
        QCOMPARE(f->w->session.RecCount, 1);
        QCOMPARE(f->w->txtState->toPlainText(), QString("before"));
    }

    void countStopsAtItsMaximum() {
        // One below the maximum, so the event itself reaches 2147483647 and the error reading in
        // channel 1 would go beyond it. The count stays there instead of overflowing.
        f->w->session.RecCount = std::numeric_limits<std::int32_t>::max() - 1;
        arm(1, 13, 13);
        f->comm.deliver(hexBytes("02 03 08 12 34 FF FF 17 70 00 C8 6A 67"));
        QCOMPARE(f->w->session.RecCount, std::numeric_limits<std::int32_t>::max());
        QCOMPARE(f->w->lblErrCounter->text(), QString("2147483647"));
    }

    void stateSurvivesTheHandler() {
        arm(1, 13, 13);
        // Set to a value other than the initial one, so that a reset by the handler would show.
        f->w->session.ParamIndex = 2;
        f->comm.deliver(hexBytes(kFourValues));
        // Kind, length, parameter index and threshold stay as armed, so a further block would be
        // decoded in the same way until a command changes them.
        QCOMPARE(int(f->w->session.RecKind), 1);
        QCOMPARE(int(f->w->session.RecLength), 13);
        QCOMPARE(int(f->w->session.ParamIndex), 2);
        QCOMPARE(f->comm.threshold(), 13);
    }
};

QTEST_MAIN(TestReply)
#include "tst_reply.moc"
