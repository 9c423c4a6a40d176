// The decoding of a received block by reply kind, table by table on the
// decoder; then what the receive event handler makes of it in the real
// window on the fake serial control: the boxes it fills and colours, the
// counters, the receive dump, the lamp and the receive side.
#include "control.h"
#include "core/reply.h"
#include "windowfixture.h"

#include "hexbytes.h"

#include <QTest>

Q_DECLARE_METATYPE(core::ReplyKind)

using core::ReplyKind;

namespace {

const char* kFourValues = "02 03 08 12 34 FB E6 17 70 00 C8 76 21";

// The value boxes a block fills, in order; "" for a box it leaves alone.
QStringList valuesOf(const core::ReplyEffects& fx) {
    QStringList v;
    for (const auto& text : fx.values)
        v << text.value_or(QString());
    return v;
}

} // namespace

class TestReply : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    // Arms the receive side as a command of the given kind would. The
    // control is left reading text, so that a re-arm by the handler shows.
    // The kind and the length are put in place directly: the decoding of
    // each is what these cases test, whatever command leaves it.
    void arm(ReplyKind kind, int length, int threshold) {
        f->w->session().RecKind = kind;
        f->w->session().RecLength = static_cast<std::int16_t>(length);
        QVERIFY(f->comm.setRThreshold(threshold));
        QVERIFY(f->comm.setInputMode(0));
    }
    QStringList values() const {
        QStringList v;
        for (QLineEdit* box : controls<QLineEdit>(*f->w, "txtValue"))
            v << box->text();
        return v;
    }
    void paintRed() {
        for (QLineEdit* box : controls<QLineEdit>(*f->w, "txtValue"))
            ui::FrmMain::setTextColor(box, Qt::red);
    }

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->startWith(1, 9600);
        QVERIFY(f->comm.portOpen());
    }
    void cleanup() { f.reset(); }

    // ---- the decoder ----

    void measurementText_data() {
        // clang-format off
        QTest::addColumn<int>("v");
        QTest::addColumn<QString>("channel0");
        QTest::addColumn<QString>("channel1");
        QTest::addColumn<int>("errors");
        QTest::newRow("0000") << 0x0000 << "0" << "0" << 0;
        QTest::newRow("0001") << 0x0001 << "1" << "0.01" << 0;
        QTest::newRow("0032") << 0x0032 << "50" << "0.5" << 0;
        QTest::newRow("04D2") << 0x04D2 << "1234" << "12.34" << 0;
        QTest::newRow("09E2") << 0x09E2 << "2530" << "25.3" << 0;
        QTest::newRow("4E20") << 0x4E20 << "20000" << "200" << 0;
        QTest::newRow("4E21") << 0x4E21 << "20001" << "-455.35" << 0;
        QTest::newRow("FBE6") << 0xFBE6 << "64486" << "-10.50" << 0;
        QTest::newRow("FFFE") << 0xFFFE << "65534" << "-0.02" << 0;
        QTest::newRow("FFFF") << 0xFFFF << "65535" << "0" << 1;
        QTest::newRow("FF9C") << 0xFF9C << "65436" << "-1.00" << 0;
        // clang-format on
    }
    void measurementText() {
        QFETCH(int, v);
        QFETCH(QString, channel0);
        QFETCH(QString, channel1);
        QFETCH(int, errors);
        // Channels 0 and 1 of one block: 01 03 04 HH LL HH LL, then the checksum.
        QByteArray block = hexBytes("01 03 04");
        for (int channel = 0; channel < 2; ++channel) {
            block += char(v >> 8);
            block += char(v & 0xFF);
        }
        block += hexBytes("00 00");
        const core::ReplyEffects fx = core::decodeBlock(block, ReplyKind::Measurement, 9, 0);
        QCOMPARE(valuesOf(fx), QStringList({channel0, channel1, "", ""}));
        QCOMPARE(fx.errorReadings, errors);
    }

    void decodeBlock_data() {
        QTest::addColumn<QString>("block");
        QTest::addColumn<ReplyKind>("kind");
        QTest::addColumn<int>("length");     // RecLength
        QTest::addColumn<int>("paramIndex"); // ParamIndex
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("parameter"); // "" for none
        QTest::addColumn<QString>("address");   // "" for none
        QTest::addColumn<bool>("resetReceive");
        const QStringList none = {"", "", "", ""};
        auto measurement = [&](const char* name, const char* block, int length,
                               const QStringList& values, int errors) {
            QTest::newRow(name) << QString(block) << ReplyKind::Measurement << length << 0 << values
                                << errors << QString() << QString() << true;
        };
        auto parameter = [&](const char* name, const char* block, int index, const char* text) {
            QTest::newRow(name) << QString(block) << ReplyKind::Parameter << 7 << index << none << 0
                                << QString(text) << QString() << false;
        };
        auto address = [&](const char* name, const char* block, const char* text) {
            QTest::newRow(name) << QString(block) << ReplyKind::Address << 7 << 0 << none << 0
                                << QString() << QString(text) << false;
        };
        auto nothing = [&](const char* name, const char* block, ReplyKind kind) {
            QTest::newRow(name) << QString(block) << kind << 6 << 0 << none << 0 << QString()
                                << QString() << false;
        };
        // clang-format off
        measurement("four values", kFourValues, 13, {"4660", "-10.50", "60", "2"}, 0);
        measurement("error reading in channel 1 counts", "02 03 08 12 34 FF FF 17 70 00 C8 6A 67", 13, {"4660", "0", "60", "2"}, 1);
        measurement("error reading in channel 0 is a value", "02 03 08 FF FF FB E6 17 70 00 C8 00 00", 13, {"65535", "-10.50", "60", "2"}, 0);
        measurement("fifth pair counted, not shown", "01 03 0A 00 01 00 02 00 03 00 04 FF FF 00 00", 15, {"1", "0.02", "0.03", "0.04"}, 1);
        measurement("no pair for length 5", "01 03 02 12 34", 5, none, 0);
        measurement("no pair for length 0", "01 03 02 12 34", 0, none, 0);
        measurement("no pair for length -32768", "01 03 02 12 34", -32768, none, 0);
        measurement("longer block: only RecLength decoded", "01 03 02 00 07 AA BB 00 09", 7, {"7", "", "", ""}, 0);
        measurement("short block: a pair missing", "02 03 08 12 34 FB E6 17 70", 13, {"4660", "-10.50", "60", ""}, 0);
        measurement("short block: a pair cut after its high byte", "02 03 08 12 34 FB E6 17 70 00", 13, {"4660", "-10.50", "60", ""}, 0);
        // Listening arms 11 bytes while RecLength stays 13: the fourth pair is
        // the upload frame's own checksum.
        measurement("upload after a four-register query", "01 03 06 00 64 09 E2 13 88 AB CD", 13, {"100", "25.3", "50", "-215.55"}, 0);

        parameter("coefficient 1.0000", "02 03 02 27 10 E6 78", 0, "1.0000");
        parameter("mode 10000", "02 03 02 27 10 E6 78", 1, "10000");
        parameter("interval 10000", "02 03 02 27 10 E6 78", 2, "10000");
        parameter("coefficient 6.5535", "02 03 02 FF FF 00 00", 0, "6.5535");
        parameter("coefficient 0.0005", "02 03 02 00 05 00 00", 0, "0.0005");
        parameter("coefficient 0.0000", "02 03 02 00 00 00 00", 0, "0.0000");
        parameter("block cut inside the value", "02 03 02 27", 0, "");
        parameter("no parameter box 3", "02 03 02 27 10 E6 78", 3, "");

        address("query answer FA 25 01 05", "FA 25 01 05 E0 A4", "5");
        address("change answer from 35", "23 06 01 23 AB E8", "35");
        address("upload frame, checksum right", "01 03 06 BF 40 09 E2 13 88 94 89", "");
        address("parameter reply", "01 03 02 BF 00 C8 74", "");
        address("exception reply", "01 86 02 C3 A1", "");
        address("query answer, checksum damaged", "FA 25 01 05 E0 A5", "");
        address("query answer, address damaged", "FA 25 01 06 E0 A4", "");
        address("query answer, no checksum", "FA 25 01 05 00 00", "");
        address("query answer and a stray byte", "FA 25 01 05 E0 A4 55", "");
        address("cut after three bytes", "FA 25 01", "");

        nothing("parameter write", "01 06 0A 04 27 10 D1 EF", ReplyKind::ParameterWrite);
        nothing("before any command", "01 06 0A 04 27 10 D1 EF", ReplyKind::None);
        // clang-format on
    }
    void decodeBlock() {
        QFETCH(QString, block);
        QFETCH(ReplyKind, kind);
        QFETCH(int, length);
        QFETCH(int, paramIndex);
        QFETCH(QStringList, values);
        QFETCH(int, errors);
        QFETCH(QString, parameter);
        QFETCH(QString, address);
        QFETCH(bool, resetReceive);
        const core::ReplyEffects fx =
            core::decodeBlock(hexBytes(qPrintable(block)), kind, length, paramIndex);
        QCOMPARE(valuesOf(fx), values);
        QCOMPARE(fx.errorReadings, errors);
        QCOMPARE(fx.parameter.value_or(QString()), parameter);
        QCOMPARE(fx.address.value_or(QString()), address);
        QCOMPARE(fx.resetReceive, resetReceive);
    }

    // ---- the handler in the window ----

    void fourValues() {
        arm(ReplyKind::Measurement, 13, 13);
        paintRed();
        f->comm.deliver(hexBytes(kFourValues));
        QCOMPARE(values(), QStringList({"4660", "-10.50", "60", "2"}));
        for (QLineEdit* box : controls<QLineEdit>(*f->w, "txtValue"))
            QCOMPARE(ui::FrmMain::textColor(box), QColor(Qt::black));
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("1"));
        QCOMPARE(control<QPlainTextEdit>(*f->w, "txtState")->toPlainText(),
                 QString(" 02 03 08 12 34 FB E6 17 70 00 C8 76 21"));
        QCOMPARE(f->w->frontImage(), control<QLabel>(*f->w, "imgConnected"));
        // A measurement reply re-arms the receive side.
        QCOMPARE(f->comm.inputMode(), serial::kInputModeBinary);
    }

    void errorReadingCountsTwice() {
        arm(ReplyKind::Measurement, 13, 13);
        f->comm.deliver(hexBytes("02 03 08 12 34 FF FF 17 70 00 C8 6A 67"));
        QCOMPARE(control<QLineEdit>(*f->w, "txtValue", 1)->text(), QString("0"));
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("2"));
        // The count goes on from there.
        f->comm.deliver(hexBytes(kFourValues));
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("3"));
    }

    void shortBlockKeepsUnfilledBoxes() {
        // Nine bytes for four registers: channel 3's pair never arrived, so
        // its box keeps its text and stays red.
        arm(ReplyKind::Measurement, 13, 9);
        paintRed();
        control<QLineEdit>(*f->w, "txtValue", 3)->setText("old");
        f->comm.deliver(hexBytes("02 03 08 12 34 FB E6 17 70"));
        QCOMPARE(values(), QStringList({"4660", "-10.50", "60", "old"}));
        QCOMPARE(ui::FrmMain::textColor(control<QLineEdit>(*f->w, "txtValue", 2)),
                 QColor(Qt::black));
        QCOMPARE(ui::FrmMain::textColor(control<QLineEdit>(*f->w, "txtValue", 3)), QColor(Qt::red));
    }

    void blockThatDecodesNothing_data() {
        // clang-format off
        QTest::addColumn<ReplyKind>("kind");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("rearmed"); // the receive side is re-armed
        QTest::newRow("measurement without a pair") << ReplyKind::Measurement << 0 << "01 03 02 12 34" << true;
        QTest::newRow("parameter write") << ReplyKind::ParameterWrite << 6 << "01 06 0A 04 27 10 D1 EF" << false;
        QTest::newRow("before any command") << ReplyKind::None << 6 << "01 06 0A 04 27 10 D1 EF" << false;
        QTest::newRow("parameter block cut short") << ReplyKind::Parameter << 7 << "02 03 02 27" << false;
        QTest::newRow("damaged address answer") << ReplyKind::Address << 7 << "FA 25 01 05 E0 A5" << false;
        // clang-format on
    }
    void blockThatDecodesNothing() {
        QFETCH(ReplyKind, kind);
        QFETCH(int, length);
        QFETCH(QString, block);
        QFETCH(bool, rearmed);
        const QByteArray bytes = hexBytes(qPrintable(block));
        control<QLineEdit>(*f->w, "txtSetID", 0)->setText("1");
        paintRed();
        // The whole block in one receive event.
        arm(kind, length, int(bytes.size()));
        f->comm.deliver(bytes);
        QCOMPARE(values(), QStringList({"0", "0", "0", "0"}));
        for (QLineEdit* box : controls<QLineEdit>(*f->w, "txtValue"))
            QCOMPARE(ui::FrmMain::textColor(box), QColor(Qt::red));
        QCOMPARE(control<QLineEdit>(*f->w, "txtsetValue", 0)->text(), QString("1.0000"));
        QCOMPARE(control<QLineEdit>(*f->w, "txtSetID", 0)->text(), QString("1"));
        QCOMPARE(control<QLineEdit>(*f->w, "txtStationID")->text(), QString("1"));
        // Whatever the block, it is shown and counted, and the lamp is green.
        QCOMPARE(control<QPlainTextEdit>(*f->w, "txtState")->toPlainText(), u' ' + block);
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("1"));
        QCOMPARE(f->w->frontImage(), control<QLabel>(*f->w, "imgConnected"));
        QCOMPARE(f->comm.inputMode(), rearmed ? serial::kInputModeBinary : 0);
    }

    void parameterValue_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("coefficient") << 0 << "2.5000";
        QTest::newRow("mode") << 1 << "25000";
        QTest::newRow("interval") << 2 << "25000";
    }
    void parameterValue() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QStringList boxes;
        for (QLineEdit* box : controls<QLineEdit>(*f->w, "txtsetValue"))
            boxes << box->text();
        boxes[index] = text;
        // The read of that parameter, its receive side then left reading text.
        control<QPushButton>(*f->w, "cmdREAD", index)->setEnabled(true);
        control<QPushButton>(*f->w, "cmdREAD", index)->click();
        QCOMPARE(f->comm.threshold(), 7);
        QVERIFY(f->comm.setInputMode(0));
        f->comm.deliver(hexBytes("02 03 02 61 A8 00 00"));
        // Only the box of the parameter asked for changes.
        QStringList shown;
        for (QLineEdit* box : controls<QLineEdit>(*f->w, "txtsetValue"))
            shown << box->text();
        QCOMPARE(shown, boxes);
        QCOMPARE(f->w->frontImage(), control<QLabel>(*f->w, "imgConnected"));
        // A parameter reply leaves the receive side as it was.
        QCOMPARE(f->comm.inputMode(), 0);
    }

    void addressFillsBothBoxes() {
        control<QLineEdit>(*f->w, "txtSetID", 0)->setText("1");
        control<QLineEdit>(*f->w, "txtStationID")->setText("1");
        arm(ReplyKind::Address, 7, 6);
        f->comm.deliver(hexBytes("FA 25 01 05 E0 A4"));
        QCOMPARE(control<QLineEdit>(*f->w, "txtSetID", 0)->text(), QString("5"));
        QCOMPARE(control<QLineEdit>(*f->w, "txtStationID")->text(), QString("5"));
        QCOMPARE(control<QPlainTextEdit>(*f->w, "txtState")->toPlainText(),
                 QString(" FA 25 01 05 E0 A4"));
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("1"));
        QCOMPARE(f->w->frontImage(), control<QLabel>(*f->w, "imgConnected"));
    }

    void nonDataEventOnlyCounts() {
        arm(ReplyKind::Measurement, 13, 13);
        control<QPlainTextEdit>(*f->w, "txtState")->setPlainText("before");
        control<QLabel>(*f->w, "imgNotConnected")->raise();
        // The start of a reply, short of the threshold, when a line event comes.
        f->comm.deliver(hexBytes("02 03 08 12"));
        f->comm.raiseEvent(1001);
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("1"));
        QCOMPARE(control<QPlainTextEdit>(*f->w, "txtState")->toPlainText(), QString("before"));
        QCOMPARE(f->w->frontImage(), control<QLabel>(*f->w, "imgNotConnected"));
        // The receive side is left alone: the bytes stay for the reply ...
        QCOMPARE(f->comm.buffered(), hexBytes("02 03 08 12"));
        QCOMPARE(f->comm.threshold(), 13);
        QCOMPARE(f->comm.inputMode(), 0);
        // ... which decodes whole when the rest arrives.
        f->comm.deliver(hexBytes("34 FB E6 17 70 00 C8 76 21"));
        QCOMPARE(values(), QStringList({"4660", "-10.50", "60", "2"}));
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("2"));
    }

    void dataEventOnEmptyBufferOnlyCounts() {
        control<QPlainTextEdit>(*f->w, "txtState")->setPlainText("before");
        f->comm.raiseEvent(serial::kEvReceive);
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("1"));
        QCOMPARE(control<QPlainTextEdit>(*f->w, "txtState")->toPlainText(), QString("before"));
    }

    void countStopsAtItsMaximum() {
        // Set directly: no test can wait for 2^31 events.
        f->w->session().RecCount = std::numeric_limits<std::int32_t>::max() - 1;
        arm(ReplyKind::Measurement, 13, 13);
        f->comm.deliver(hexBytes("02 03 08 12 34 FF FF 17 70 00 C8 6A 67"));
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("2147483647"));
        // It stays there.
        f->comm.deliver(hexBytes(kFourValues));
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->text(), QString("2147483647"));
    }

    void stateSurvivesTheHandler() {
        // Parameter 2 read last, then a measurement armed.
        control<QPushButton>(*f->w, "cmdREAD", 2)->setEnabled(true);
        control<QPushButton>(*f->w, "cmdREAD", 2)->click();
        arm(ReplyKind::Measurement, 13, 13);
        f->comm.deliver(hexBytes(kFourValues));
        QCOMPARE(f->comm.threshold(), 13);
        // The next block is read as a measurement of 13 bytes again ...
        f->comm.deliver(hexBytes("02 03 08 00 01 00 02 00 03 00 04 00 00"));
        QCOMPARE(values(), QStringList({"1", "0.02", "0.03", "0.04"}));
        // ... and a parameter reply armed after it still fills parameter 2's box.
        arm(ReplyKind::Parameter, 7, 7);
        f->comm.deliver(hexBytes("02 03 02 61 A8 00 00"));
        QCOMPARE(control<QLineEdit>(*f->w, "txtsetValue", 2)->text(), QString("25000"));
        QCOMPARE(control<QLineEdit>(*f->w, "txtsetValue", 0)->text(), QString("1.0000"));
    }
};

QTEST_MAIN(TestReply)
#include "tst_reply.moc"
