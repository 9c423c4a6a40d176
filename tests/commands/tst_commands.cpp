// The operator commands, clicked on the real window over the fake serial
// control: what goes on the wire, what the tool has set up by the time a
// request reaches the line, what the window shows, and every message box.
#include "branding.h"
#include "commands/exchanger.h"
#include "control.h"
#include "hexbytes.h"
#include "polltick.h"
#include "replyprobe.h"
#include "serial/lineengine.h"
#include "taskwait.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <utility>

namespace {

const QString kTitle = QString::fromUtf8(branding::kAppTitle);
const QString kPortMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");
// The pinned sensor's reply to the default query.
const char* kReply = "02 03 08 12 34 FB E6 17 70 00 C8 76 21";
// Bytes of an earlier exchange still in the receive buffer, short of any
// threshold a test arms.
const QByteArray kStale = hexBytes("AA BB");

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;
    ui::FrmMain& w() { return *f->w; }

    // What the tool had set up by the moment a frame reached the line.
    struct Sent {
        QByteArray frame;
        int threshold;
        QByteArray leftInBuffer; // what a reply would be read behind
        QString shown;           // the echo box
    };
    QList<Sent> m_sent;
    // When set, its block arrives the moment a frame reaches the line, as
    // from a device that answers at once.
    std::unique_ptr<ReplyProbe> m_answerAtOnce;

    int m_markedThreshold = 0;
    qsizetype m_markedWritten = 0;

    // Leaves kStale in the receive buffer without a receive event.
    void leaveStaleBytes() {
        f->comm.deliver(kStale);
        QCOMPARE(f->comm.buffered(), kStale);
    }
    // Exactly this frame went out, with the stale bytes gone and the receive
    // event armed for `threshold` bytes.
    void verifySent(const QString& frame, int threshold) {
        QCOMPARE(m_sent.size(), 1);
        QCOMPARE(m_sent[0].frame, hexBytes(qPrintable(frame)));
        QCOMPARE(m_sent[0].leftInBuffer, QByteArray());
        QCOMPARE(m_sent[0].threshold, threshold);
    }

    // A query first, so that the next block is read as a measurement; then
    // what it sent is forgotten.
    void queryFirst() {
        control<QPushButton>(w(), "comDoOnce")->click();
        QCOMPARE(f->comm.written.size(), 1);
        f->comm.written.clear();
        m_sent.clear();
    }
    // A query that found the port closed: polling sends nothing more until
    // the port is switched or saved. The port is back afterwards.
    void makePortNotReady() {
        closePort();
        control<QPushButton>(w(), "comDoOnce")->click();
        QCOMPARE(f->messages.texts(), QStringList{kPortMessage});
        f->messages.boxes.clear();
        QVERIFY(f->comm.setPortOpen(true));
    }
    QStringList values() const {
        QStringList v;
        for (QLineEdit* box : controls<QLineEdit>(*f->w, "txtValue"))
            v << box->text();
        return v;
    }

    // Nothing visible changed since markWindow().
    void markWindow() {
        control<QPlainTextEdit>(w(), "txtState")->setPlainText("dump");
        control<QLineEdit>(w(), "txtCommand")->setText("echo");
        for (QLineEdit* box : controls<QLineEdit>(w(), "txtValue"))
            ui::FrmMain::setTextColor(box, Qt::blue);
        control<QLabel>(w(), "imgConnected")->raise();
        leaveStaleBytes();
        m_markedThreshold = f->comm.threshold();
        m_markedWritten = f->comm.written.size();
    }
    // Nothing visible changed since markWindow().
    void verifyWindowUnchanged() {
        QCOMPARE(control<QPlainTextEdit>(w(), "txtState")->toPlainText(), QString("dump"));
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(), QString("echo"));
        for (QLineEdit* box : controls<QLineEdit>(w(), "txtValue"))
            QCOMPARE(ui::FrmMain::textColor(box), QColor(Qt::blue));
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgConnected"));
    }
    // The receive side is as markWindow() left it and nothing went out.
    void verifyControlUntouched() {
        QCOMPARE(f->comm.buffered(), kStale);
        QCOMPARE(f->comm.threshold(), m_markedThreshold);
        QCOMPARE(f->comm.written.size(), m_markedWritten);
    }
    // Exactly one box with this text, nothing changed since markWindow(),
    // and the next block is still read as before the command (`decoded`, as
    // ReplyProbe tells it).
    void verifyRefused(const QString& message, const QString& decoded) {
        QCOMPARE(f->messages.texts(), QStringList{message});
        verifyWindowUnchanged();
        verifyControlUntouched();
        QCOMPARE(nextBlockDecodedAs(*f), decoded);
    }
    void closePort() { QVERIFY(f->comm.setPortOpen(false)); }
    // Puts text in a field: typed over its text, or set on the box in code.
    static void editField(QLineEdit* edit, const QString& text, bool typed) {
        if (typed) {
            edit->selectAll();
            QTest::keyClicks(edit, text);
        } else {
            edit->setText(text);
        }
    }

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->startWith(1, 9600);
        QVERIFY(f->comm.portOpen());
        m_sent.clear();
        f->comm.onOutput = [this](const QByteArray& frame) {
            m_sent << Sent{frame, f->comm.threshold(), f->comm.buffered(),
                           control<QLineEdit>(w(), "txtCommand")->text()};
            if (m_answerAtOnce)
                m_answerAtOnce->deliver(f->comm);
        };
    }
    void cleanup() {
        m_answerAtOnce.reset();
        f.reset();
    }

    // ---- the line shared with the tool's own exchanges ----

    // Another client's request waits for the window's exchange to close; its
    // reply reaches no field, and the window's armed threshold comes back.
    void anotherClientLeavesTheWindowAlone() {
        control<QPushButton>(w(), "cmdOneM")->click();
        control<QPushButton>(w(), "comDoOnce")
            ->click(); // a query is armed: its reply kind and threshold
        QCOMPARE(f->comm.threshold(), 13);
        serial::LineClient& tool = w().lineEngine().addClient();
        const QByteArray toolRequest = hexBytes("05 03 00 00 00 04 45 8D");
        const QList<QByteArray> sentBefore = f->comm.written;
        QVERIFY(tool.output(toolRequest));
        QVERIFY(tool.waiting());
        QCOMPARE(f->comm.written, sentBefore);

        // The window's reply closes its exchange; then the tool's goes out.
        f->comm.deliver(hexBytes(kReply));
        QCOMPARE(control<QLineEdit>(w(), "txtValue", 1)->text(), QString("-10.50"));
        const QString events = control<QLabel>(w(), "lblErrCounter")->text();
        QTRY_VERIFY(!tool.waiting());
        QCOMPARE(f->comm.written, sentBefore + QList<QByteArray>{toolRequest});
        f->comm.deliver(hexBytes("05 03 08 00 01 00 02 00 03 00 04 00 00"));
        QCOMPARE(tool.input(), hexBytes("05 03 08 00 01 00 02 00 03 00 04 00 00"));
        QCOMPARE(control<QLabel>(w(), "lblErrCounter")->text(), events);
        // Its exchange closes on the monitor's verdict: the window hears the
        // line again, with the threshold it had armed.
        QTRY_COMPARE(f->comm.threshold(), 13);
        // It reads the next block as a measurement still.
        control<QLineEdit>(w(), "txtValue", 1)->setText("x");
        f->comm.deliver(hexBytes(kReply));
        QCOMPARE(control<QLineEdit>(w(), "txtValue", 1)->text(), QString("-10.50"));
        QCOMPARE(control<QLabel>(w(), "lblErrCounter")->text(),
                 QString::number(events.toInt() + 1));
        control<QPushButton>(w(), "comDoOnce")->click();
        f->comm.deliver(hexBytes(kReply));
        QCOMPARE(control<QLineEdit>(w(), "txtValue", 1)->text(), QString("-10.50"));
        QCOMPARE(ui::FrmMain::textColor(control<QLineEdit>(w(), "txtValue", 1)), QColor(Qt::black));
    }

    void requestAskedAsAnotherGoesOutWaits() {
        // A client that asks for the line the moment another client's
        // request is written waits for that request's exchange: the two never
        // share the line.
        control<QPushButton>(w(), "cmdOneM")->click(); // the port is open
        commands::Exchanger& exchanger = w().workbench()->exchanger;
        serial::LineClient& tool = w().lineEngine().addClient();
        const QByteArray toolRequest = hexBytes("05 03 00 00 00 04 45 8D");
        bool asked = false;
        connect(&exchanger.comm(), &serial::LineClient::requestWritten, this, [&] {
            if (!std::exchange(asked, true))
                QVERIFY(tool.output(toolRequest));
        });
        const qsizetype before = f->comm.written.size();
        QTimer::singleShot(0, this, [&] {
            // The exchanger's request alone is on the line; its reply closes it.
            QCOMPARE(f->comm.written.size(), before + 1);
            QVERIFY(tool.waiting());
            f->comm.deliver(hexBytes("07 03 08 00 01 00 02 00 03 00 04 13 9C"));
        });
        const commands::ExchangeOutcome o =
            awaited(exchanger.exchange(core::RequestKind::MeasurementRead,
                                       core::measurementReadBytes(u"7", u"3", u"0", u"4")));
        QVERIFY(asked);
        QCOMPARE(int(o.status), int(commands::ExchangeStatus::Done));
        QCOMPARE(int(o.result.judgement.verdict), int(core::Verdict::Ok));
        QTRY_VERIFY(!tool.waiting());
        QCOMPARE(f->comm.written.mid(before),
                 (QList<QByteArray>{hexBytes("07 03 00 00 00 04 44 6F"), toolRequest}));
    }

    // ---- single query, polling, listening ----

    void singleQuery() {
        ui::FrmMain::setTextColor(control<QLineEdit>(w(), "txtValue", 3), Qt::blue);
        control<QPlainTextEdit>(w(), "txtState")->setPlainText("old");
        leaveStaleBytes();
        control<QPushButton>(w(), "comDoOnce")->click();
        verifySent("01 03 00 00 00 04 44 09", 13);
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(),
                 QString("01 03 00 00 00 04 44 09 "));
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(),
                 QString::fromLatin1(f->comm.written.last().toHex(' ').toUpper() + ' '));
        QCOMPARE(control<QPlainTextEdit>(w(), "txtState")->toPlainText(), QString());
        for (int k = 0; k < 3; ++k)
            QCOMPARE(ui::FrmMain::textColor(control<QLineEdit>(w(), "txtValue", k)),
                     QColor(Qt::red));
        QCOMPARE(ui::FrmMain::textColor(control<QLineEdit>(w(), "txtValue", 3)), QColor(Qt::blue));
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "ImgYellow"));
        QVERIFY(f->messages.boxes.isEmpty());
        // The reply, read without the stale bytes as a measurement of its 13
        // bytes, fills the four boxes and turns the lamp green.
        f->comm.deliver(QByteArray::fromHex("0203081234FBE6177000C87621"));
        QCOMPARE(values(), QStringList({"4660", "-10.50", "60", "2"}));
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgConnected"));
    }

    void registerCount_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("length");
        // What a reply of that length, every register FF FF, shows: the first
        // box and the events counted (one, plus an error reading for every
        // pair after the first that is read).
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("counted");
        QTest::newRow("24") << "24" << 53 << "65535"
                            << "24";
        QTest::newRow("24.9") << "24.9" << 53 << "65535"
                              << "24";
        QTest::newRow("0") << "0" << 5 << "0"
                           << "1";
    }
    void registerCount() {
        QFETCH(QString, count);
        QFETCH(int, length);
        QFETCH(QString, first);
        QFETCH(QString, counted);
        control<QLineEdit>(w(), "txtDataLength")->setText(count);
        control<QPushButton>(w(), "comDoOnce")->click();
        QVERIFY(f->messages.boxes.isEmpty());
        QCOMPARE(f->comm.threshold(), length);
        // The reply is read for that length: a pair more would be one more
        // error reading, a pair less one fewer.
        f->comm.deliver(hexBytes("01 03 30") + QByteArray(length - 3, '\xFF'));
        QCOMPARE(control<QLineEdit>(w(), "txtValue", 0)->text(), first);
        QCOMPARE(control<QLabel>(w(), "lblErrCounter")->text(), counted);
    }

    void queryRefused_data() {
        // clang-format off
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        auto row = [](const char* name, const char* station, const char* function,
                      const char* start, const char* count, const char* message) {
            QTest::newRow(name) << QString(station) << QString(function) << QString(start) << QString(count) << QString(message);
        };
        row("address", "a", "3", "0", "4", "你输入的设备地址格式有误!");
        row("address first", "a", "b", "c", "d", "你输入的设备地址格式有误!");
        row("function", "1", "", "0", "4", "你输入的功能码格式有误!");
        row("length before start", "1", "3", "x", "y", "你输入的数据长度格式有误!");
        row("start", "1", "3", "x", "4", "你输入的起始地址格式有误!");
        row("25 registers", "1", "3", "0", "25", "你输入的数据长度格式有误,正确的值应该为1-24!");
        // Numbers that give no byte would go out as 0: the broadcast address,
        // function 0, register 0.
        row("address 999", "999", "3", "0", "4", "你输入的设备地址格式有误!");
        row("address 256", "256", "3", "0", "4", "你输入的设备地址格式有误!");
        row("address -1", "-1", "3", "0", "4", "你输入的设备地址格式有误!");
        row("function 999", "1", "999", "0", "4", "你输入的功能码格式有误!");
        row("function 255.5 rounds to 256", "1", "255.5", "0", "4", "你输入的功能码格式有误!");
        row("start 300", "1", "3", "300", "4", "你输入的起始地址格式有误!");
        row("-5 registers", "1", "3", "0", "-5", "你输入的数据长度格式有误,正确的值应该为1-24!");
        row("-0.5 registers", "1", "3", "0", "-0.5", "你输入的数据长度格式有误,正确的值应该为1-24!");
        // clang-format on
    }
    void queryRefused() {
        QFETCH(QString, station);
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(QString, count);
        QFETCH(QString, message);
        control<QLineEdit>(w(), "txtStationID")->setText(station);
        control<QLineEdit>(w(), "txtFunID")->setText(function);
        control<QLineEdit>(w(), "txtStartID")->setText(start);
        control<QLineEdit>(w(), "txtDataLength")->setText(count);
        markWindow();
        control<QPushButton>(w(), "comDoOnce")->click();
        QCOMPARE(f->messages.boxes.value(0).title, kTitle);
        verifyRefused(message, "nothing");
    }

    void queryOnClosedPort() {
        markWindow();
        closePort();
        control<QPushButton>(w(), "comDoOnce")->click();
        QCOMPARE(f->messages.texts(), QStringList{kPortMessage});
        QCOMPARE(f->messages.boxes[0].title, kTitle);
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgNotConnected"));
        QCOMPARE(control<QPlainTextEdit>(w(), "txtState")->toPlainText(), QString());
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(), QString("echo"));
        QCOMPARE(ui::FrmMain::textColor(control<QLineEdit>(w(), "txtValue", 0)), QColor(Qt::red));
        verifyControlUntouched();
        // Polling sends no more, and says nothing more.
        QVERIFY(!pollTickCounts(w().session()));
        QCOMPARE(f->messages.boxes.size(), 1);
    }

    void pollInterval_data() {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval"); // -1: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("50") << "50" << 50 << "";
        QTest::newRow("60000") << "60000" << 60000 << "";
        QTest::newRow("60000.7") << "60000.7" << 60001 << "";
        QTest::newRow("50.5") << "50.5" << 50 << "";
        QTest::newRow("49.9") << "49.9" << -1 << "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
        QTest::newRow("60001") << "60001" << -1 << "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
        QTest::newRow("not a number") << "1s" << -1 << "你输入的定时时长格式有误，应该为数字，值范围为100-60000!";
        // clang-format on
    }
    void pollInterval() {
        QFETCH(QString, text);
        QFETCH(int, interval);
        QFETCH(QString, message);
        w().session().setPollCount(77);
        for (int i = 0; i < 77; ++i)
            f->comm.raiseEvent(1001);
        QCOMPARE(control<QLabel>(w(), "lblErrCounter")->text(), QString("77"));
        control<QLineEdit>(w(), "txtTimerSet")->setText(text);
        control<QPushButton>(w(), "cmdOneM")->click();
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(), QString("1"));
        QCOMPARE(control<QLabel>(w(), "lblErrCounter")->text(), QString("1"));
        QCOMPARE(w().session().Timer2.isActive(), interval > 0);
        if (interval > 0) {
            QCOMPARE(w().session().Timer2.interval(), interval);
            QVERIFY(f->messages.boxes.isEmpty());
        } else {
            QCOMPARE(f->messages.texts(), QStringList{message});
        }
        QVERIFY(f->comm.written.isEmpty()); // the first poll waits for a tick
        // The events count on from 1.
        f->comm.raiseEvent(1001);
        QCOMPARE(control<QLabel>(w(), "lblErrCounter")->text(), QString("2"));
    }

    void refusedStartKeepsTimerRunning() {
        control<QLineEdit>(w(), "txtTimerSet")->setText("1000");
        control<QPushButton>(w(), "cmdOneM")->click();
        control<QLineEdit>(w(), "txtTimerSet")->setText("10");
        control<QPushButton>(w(), "cmdOneM")->click();
        QVERIFY(w().session().Timer2.isActive());
        QCOMPARE(w().session().Timer2.interval(), 1000);
        control<QPushButton>(w(), "cmdStopOnce")->click();
        QVERIFY(!w().session().Timer2.isActive());
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(), QString("1"));
    }

    void tickCountsAndQueries() {
        control<QPushButton>(w(), "cmdOneM")->click();
        w().session().pollTimerTick();
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(), QString("2"));
        QCOMPARE(f->comm.written, QList<QByteArray>{hexBytes("01 03 00 00 00 04 44 09")});
    }

    void tickWrapsCounter_data() {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("after");
        QTest::newRow("port ready") << true << "1";
        QTest::newRow("port not ready") << false << "0";
    }
    void tickWrapsCounter() {
        QFETCH(bool, ready);
        QFETCH(QString, after);
        if (!ready)
            makePortNotReady();
        w().session().setPollCount(65536);
        w().session().pollTimerTick();
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(), after);
        w().session().setPollCount(65535);
        w().session().pollTimerTick();
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(),
                 ready ? QString("65536") : QString("65535"));
    }

    void tickRepairsRegisterCount() {
        makePortNotReady();
        control<QLineEdit>(w(), "txtDataLength")->setText("many");
        w().session().pollTimerTick();
        QCOMPARE(control<QLineEdit>(w(), "txtDataLength")->text(), QString("1"));
        QVERIFY(f->comm.written.isEmpty());
        control<ui::ListBox>(w(), "Combo1")->select(0); // the port switch lets polling send
        control<QLineEdit>(w(), "txtDataLength")->setText("many");
        w().session().pollTimerTick();
        QVERIFY(f->messages.boxes.isEmpty());
        QCOMPARE(f->comm.written, QList<QByteArray>{hexBytes("01 03 00 00 00 01 84 0A")});
        // The reply is read for one register: a block longer than its 7
        // bytes fills the first box alone.
        f->comm.deliver(hexBytes("01 03 02 00 07 AA BB 00 09"));
        QCOMPARE(values(), QStringList({"7", "0", "0", "0"}));
    }

    void pollingClosedPortTellsOnce() {
        control<QPushButton>(w(), "cmdOneM")->click();
        closePort();
        w().session().pollTimerTick();
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(), QString("2"));
        QCOMPARE(f->messages.texts(), QStringList{kPortMessage});
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgNotConnected"));
        control<QLabel>(w(), "imgConnected")->raise();
        w().session().pollTimerTick();
        w().session().pollTimerTick();
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(), QString("2"));
        QCOMPARE(f->messages.boxes.size(), 1);
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgConnected"));
        QVERIFY(w().session().Timer2.isActive());
    }

    void listening() {
        // After an address query, whose 7-byte answer is read as an address.
        control<QPushButton>(w(), "cmdReadAdd")->click();
        const qsizetype sent = f->comm.written.size();
        control<QLabel>(w(), "imgNotConnected")->raise();
        leaveStaleBytes();
        QVERIFY(f->comm.setInputMode(0));
        control<QPushButton>(w(), "Command1")
            ->setEnabled(true); // created disabled; its handler still works
        control<QPushButton>(w(), "Command1")->click();
        // The receive side is emptied and waits, in binary, for the 11 bytes
        // of an upload frame; nothing goes out and the lamp stays.
        QCOMPARE(f->comm.buffered(), QByteArray());
        QCOMPARE(f->comm.threshold(), 11);
        QCOMPARE(f->comm.inputMode(), serial::kInputModeBinary);
        QCOMPARE(f->comm.written.size(), sent);
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgNotConnected"));
        // The upload frame alone is read as a measurement, for the reply
        // length the last request set: the one pair of a 7-byte reply.
        f->comm.deliver(hexBytes("01 03 06 00 64 09 E2 13 88 AB CD"));
        QCOMPARE(values(), QStringList({"100", "0", "0", "0"}));
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgConnected"));
        // After a four-register query the fourth pair read is the upload
        // frame's own checksum.
        control<QPushButton>(w(), "comDoOnce")->click();
        QCOMPARE(uploadFills(*f), QStringList({"100", "25.3", "50", "-215.55"}));
    }

    // ---- the fields as each tick finds them ----

    void tickSendsTheFieldsAsTheyStand_data() {
        // clang-format off
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("frame");
        QTest::newRow("station typed") << "txtStationID" << "7" << true << "07 03 00 00 00 04 44 6F";
        QTest::newRow("function set") << "txtFunID" << "4" << false << "01 04 00 00 00 04 F1 C9";
        QTest::newRow("start typed") << "txtStartID" << "12.7" << true << "01 03 00 0C 00 04 84 0A";
        QTest::newRow("count set") << "txtDataLength" << "2" << false << "01 03 00 00 00 02 C4 0B";
        // clang-format on
    }
    void tickSendsTheFieldsAsTheyStand() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(QString, frame);
        auto* edit = w().findChild<QLineEdit*>(box);
        QVERIFY(edit);
        control<QPushButton>(w(), "cmdOneM")->click();
        w().session().pollTimerTick();
        editField(edit, text, typed);
        QCOMPARE(edit->text(), text);
        w().session().pollTimerTick();
        QVERIFY(f->messages.boxes.isEmpty());
        QCOMPARE(f->comm.written, (QList<QByteArray>{hexBytes("01 03 00 00 00 04 44 09"),
                                                     hexBytes(qPrintable(frame))}));
    }

    // A field the handlers fill from a reply is what the next tick reads: the
    // address the device answered is the station polled.
    void tickAsksTheAddressAReplyFilledIn() {
        control<QPushButton>(w(), "cmdReadAdd")->click();
        f->comm.deliver(QByteArray::fromHex("FA2501076165"));
        QCOMPARE(control<QLineEdit>(w(), "txtStationID")->text(), QString("7"));
        control<QPushButton>(w(), "cmdOneM")->click();
        w().session().pollTimerTick();
        QCOMPARE(f->comm.written.last(), hexBytes("07 03 00 00 00 04 44 6F"));
    }

    // A field gone wrong between two ticks refuses the next tick's query with
    // the button's message, nothing sent; put right, the tick after sends.
    void tickRefusesAFieldGoneWrong_data() {
        // clang-format off
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("station") << "txtStationID" << "x" << "你输入的设备地址格式有误!";
        QTest::newRow("function") << "txtFunID" << "999" << "你输入的功能码格式有误!";
        QTest::newRow("start") << "txtStartID" << "300" << "你输入的起始地址格式有误!";
        QTest::newRow("count") << "txtDataLength" << "25" << "你输入的数据长度格式有误,正确的值应该为1-24!";
        // clang-format on
    }
    void tickRefusesAFieldGoneWrong() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto* edit = w().findChild<QLineEdit*>(box);
        QVERIFY(edit);
        const QString right = edit->text();
        const QByteArray query = hexBytes("01 03 00 00 00 04 44 09");
        control<QPushButton>(w(), "cmdOneM")->click();
        w().session().pollTimerTick();
        editField(edit, text, true);
        w().session().pollTimerTick();
        QCOMPARE(f->messages.texts(), QStringList{message});
        QCOMPARE(f->comm.written, QList<QByteArray>{query});
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(), QString("3"));
        QCOMPARE(edit->text(), text);
        editField(edit, right, false);
        w().session().pollTimerTick();
        QCOMPARE(f->messages.boxes.size(), 1);
        QCOMPARE(f->comm.written, (QList<QByteArray>{query, query}));
    }

    void tickDuringPolledMessageIsDropped() {
        control<QPushButton>(w(), "cmdOneM")->click();
        control<QLineEdit>(w(), "txtStationID")->setText("bad");
        int nestedBoxes = -1;
        f->messages.onShow = [&] {
            f->messages.onShow = nullptr;
            w().session().pollTimerTick();
            nestedBoxes = f->messages.boxes.size();
        };
        w().session().pollTimerTick();
        QCOMPARE(nestedBoxes, 1);
        QCOMPARE(f->messages.boxes.size(), 1);
        QCOMPARE(control<QLabel>(w(), "lblCounter")->text(), QString("2"));
    }

    void receiveDuringMessageWaitsForHandler() {
        QString countInside;
        f->messages.onShow = [&] {
            // Threshold 1 after the save opened the port: two events, held as one.
            f->comm.deliver(QByteArray("\x01", 1));
            f->comm.deliver(QByteArray("\x02", 1));
            countInside = control<QLabel>(w(), "lblErrCounter")->text();
        };
        control<QPushButton>(w(), "cmdCom")->click();
        QCOMPARE(f->messages.texts(), QStringList{"串口设置保存成功"});
        QCOMPARE(countInside, QString("0"));
        QCOMPARE(control<QLabel>(w(), "lblErrCounter")->text(), QString("1"));
        QCOMPARE(control<QPlainTextEdit>(w(), "txtState")->toPlainText(), QString(" 01 02"));
    }

    void sendSequence_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("decoded");   // what its answer is read as (ReplyProbe)
        QTest::addColumn<bool>("echoFirst");    // echo shown before the frame is written
        QTest::addColumn<bool>("kindOnClosed"); // reply kind recorded on a closed port too
        QTest::newRow("single query") << "comDoOnce"
                                      << "measurement" << false << false;
        QTest::newRow("parameter read") << "cmdREAD(0)"
                                        << "parameter 0" << false << false;
        QTest::newRow("parameter write") << "cmdSet(0)"
                                         << "nothing" << true << true;
        QTest::newRow("address change") << "cmdChangeID"
                                        << "address" << true << true;
        QTest::newRow("address query") << "cmdReadAdd"
                                       << "address" << true << true;
    }
    void sendSequence() {
        QFETCH(QString, button);
        QFETCH(QString, decoded);
        QFETCH(bool, echoFirst);
        QFETCH(bool, kindOnClosed);
        QPushButton* b = w().findChild<QPushButton*>(button);
        QVERIFY(b);
        // A command before, whose answer is read otherwise.
        const bool queryBefore = decoded == "address";
        QPushButton* before = control<QPushButton>(w(), queryBefore ? "comDoOnce" : "cmdReadAdd");
        const QString decodedBefore = queryBefore ? "measurement" : "address";
        before->click();
        m_sent.clear();
        control<QLineEdit>(w(), "txtCommand")->setText("old");
        leaveStaleBytes();
        m_answerAtOnce = std::make_unique<ReplyProbe>(w());
        b->click();
        const QString echo = control<QLineEdit>(w(), "txtCommand")->text();
        QCOMPARE(echo.size(), 24);
        QCOMPARE(m_sent.size(), 1);
        const Sent& at = m_sent[0];
        QCOMPARE(at.frame, hexBytes(qPrintable(echo)));
        // The frame always goes out with the stale bytes gone and the new
        // reply kind recorded, so an answer that comes at once is read as
        // its answer ...
        QCOMPARE(at.leftInBuffer, QByteArray());
        QCOMPARE(m_answerAtOnce->decoded(), decoded);
        m_answerAtOnce.reset();
        // ... and the echo is shown before writing, or only after.
        QCOMPARE(at.shown, echoFirst ? echo : QString("old"));

        // The commands record the reply kind before they look at the port;
        // the queries stop at a closed port first. A block that arrives once
        // the port is back tells which.
        before->click();
        closePort();
        b->click();
        QVERIFY(f->comm.setPortOpen(true));
        QCOMPARE(nextBlockDecodedAs(*f), kindOnClosed ? decoded : decodedBefore);
    }

    // ---- parameters ----

    void readParameter_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("frame");
        QTest::newRow("0") << 0 << "01 03 00 04 00 01 C5 CB";
        QTest::newRow("1") << 1 << "01 03 00 05 00 01 94 0B";
        QTest::newRow("2") << 2 << "01 03 00 06 00 01 64 0B";
    }
    void readParameter() {
        QFETCH(int, index);
        QFETCH(QString, frame);
        control<QPushButton>(w(), "cmdREAD", index)->setEnabled(true);
        leaveStaleBytes();
        control<QPushButton>(w(), "cmdREAD", index)->click();
        verifySent(frame, 7);
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(), frame + ' ');
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "ImgYellow"));
        // The reply is read as this parameter's: its box alone changes.
        QStringList boxes = {"1.0000", "0.00", "1"};
        boxes[index] = index == 0 ? QString("2.5000") : QString("25000");
        f->comm.deliver(withCrc("01 03 02 61 A8"));
        QStringList shown;
        for (QLineEdit* box : controls<QLineEdit>(w(), "txtsetValue"))
            shown << box->text();
        QCOMPARE(shown, boxes);
        QCOMPARE(values(), QStringList({"0", "0", "0", "0"}));
    }

    void readParameterOnClosedPort() {
        control<QPushButton>(w(), "cmdREAD", 0)->click();
        markWindow();
        closePort();
        control<QPushButton>(w(), "cmdREAD", 1)->click();
        QCOMPARE(f->messages.texts(), QStringList{kPortMessage});
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgNotConnected"));
        QCOMPARE(control<QPlainTextEdit>(w(), "txtState")->toPlainText(), QString());
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(), QString("echo"));
        // Polling sends no more.
        QVERIFY(!pollTickCounts(w().session()));
        QCOMPARE(f->messages.boxes.size(), 1);
        // The parameter was chosen before the port test: a late answer to
        // the read of parameter 0, once the port is back, fills parameter 1.
        QVERIFY(f->comm.setPortOpen(true));
        QCOMPARE(nextBlockDecodedAs(*f), QString("parameter 1"));
    }

    void readParameterRefused_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("message");
        const QString station = "你输入的设备地址格式有误!";
        const QString function = "你输入的功能码格式有误!";
        const QString start = "你输入的起始地址格式有误!";
        QTest::newRow("address abc") << 0 << "abc"
                                     << "3"
                                     << "0" << station;
        QTest::newRow("address 999") << 0 << "999"
                                     << "3"
                                     << "0" << station;
        QTest::newRow("function 999") << 1 << "1"
                                      << "999"
                                      << "0" << function;
        QTest::newRow("start x") << 0 << "1"
                                 << "3"
                                 << "x" << start;
        QTest::newRow("register 256 (252 + 4)") << 0 << "1"
                                                << "3"
                                                << "252" << start;
        QTest::newRow("register 256 (250 + 4 + 2)") << 2 << "1"
                                                    << "3"
                                                    << "250" << start;
    }
    void readParameterRefused() {
        QFETCH(int, index);
        QFETCH(QString, station);
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(QString, message);
        // A read of parameter 1 before, whose answer the refused read leaves
        // to fill parameter 1's box.
        control<QPushButton>(w(), "cmdREAD", 1)->click();
        QCOMPARE(f->comm.written.size(), 1);
        control<QLineEdit>(w(), "txtStationID")->setText(station);
        control<QLineEdit>(w(), "txtFunID")->setText(function);
        control<QLineEdit>(w(), "txtStartID")->setText(start);
        control<QPushButton>(w(), "cmdREAD", index)->setEnabled(true);
        markWindow();
        control<QPushButton>(w(), "cmdREAD", index)->click();
        verifyRefused(message, "parameter 1");
    }

    void readParameterHighestRegister() {
        control<QLineEdit>(w(), "txtStartID")->setText("251.5"); // 251.5 + 4 = 255.5: register 255
        control<QPushButton>(w(), "cmdREAD", 0)->click();
        QVERIFY(f->messages.boxes.isEmpty());
        QCOMPARE(f->comm.written.value(0).left(6), hexBytes("01 03 00 FF 00 01"));
    }

    void writeValue_data() {
        // clang-format off
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("value"); // bytes 4 and 5, or "" when refused
        QTest::newRow("0: 0.1 below the hint") << 0 << "0.1" << "03 E8";
        QTest::newRow("0: 6.5535") << 0 << "6.5535" << "FF FF";
        QTest::newRow("0: 6.5536") << 0 << "6.5536" << "";
        QTest::newRow("0: -6.5536 wraps no more") << 0 << "-6.5536" << "";
        QTest::newRow("0: -6.5537") << 0 << "-6.5537" << "";
        QTest::newRow("0: -3.2768 scales to -32768") << 0 << "-3.2768" << "80 00";
        QTest::newRow("0: -3.2769 scales below -32768") << 0 << "-3.2769" << "";
        QTest::newRow("0: -0.3 scales to -3000") << 0 << "-0.3" << "F4 48";
        QTest::newRow("0: 7 passes the limit, too big scaled") << 0 << "7" << "";
        QTest::newRow("2: 65535") << 2 << "65535" << "FF FF";
        QTest::newRow("2: 65536") << 2 << "65536" << "";
        QTest::newRow("2: -65535 wraps no more") << 2 << "-65535" << "";
        QTest::newRow("2: -65536") << 2 << "-65536" << "";
        QTest::newRow("2: -1") << 2 << "-1" << "FF FF";
        QTest::newRow("1: -32768") << 1 << "-32768" << "80 00";
        QTest::newRow("1: -32768.5 to even -32768") << 1 << "-32768.5" << "80 00";
        QTest::newRow("1: -32768.6 rounds below") << 1 << "-32768.6" << "";
        QTest::newRow("1: -32769") << 1 << "-32769" << "";
        QTest::newRow("1: -40000") << 1 << "-40000" << "";
        QTest::newRow("1: -0.6") << 1 << "-0.6" << "FF FF";
        QTest::newRow("1: -0.3") << 1 << "-0.3" << "";
        QTest::newRow("1: -0.5") << 1 << "-0.5" << "";
        QTest::newRow("1: 0.5 to even") << 1 << "0.5" << "00 00";
        QTest::newRow("1: 1.5 to even") << 1 << "1.5" << "00 02";
        QTest::newRow("1: 2.5 to even") << 1 << "2.5" << "00 02";
        QTest::newRow("1: default 0.00") << 1 << "0.00" << "00 00";
        QTest::newRow("1: empty") << 1 << "" << "";
        QTest::newRow("1: text") << 1 << "two" << "";
        QTest::newRow("1: beyond single precision") << 1 << ("1" + QString(60, u'0')) << "";
        // clang-format on
    }
    void writeValue() {
        QFETCH(int, index);
        QFETCH(QString, entry);
        QFETCH(QString, value);
        control<QLineEdit>(w(), "txtsetValue", index)->setText(entry);
        control<QPushButton>(w(), "cmdSet", index)->setEnabled(true);
        queryFirst();
        markWindow();
        control<QPushButton>(w(), "cmdSet", index)->click();
        if (value.isEmpty())
            return verifyRefused("你输入的值有误!", "measurement");
        QVERIFY(f->messages.boxes.isEmpty());
        QCOMPARE(f->comm.written.size(), 1);
        QCOMPARE(f->comm.written[0].left(6),
                 hexBytes(qPrintable(QString("01 06 0A 0%1 %2").arg(index + 4).arg(value))));
    }

    void writeFrames_data() {
        // clang-format off
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("frame");
        QTest::newRow("02 06 0A 04 27 10 D1 DC") << 0 << "1.0000" << "02 06 0A 04 27 10 D1 DC";
        QTest::newRow("02 06 0A 04 30 3A 5F F3") << 0 << "1.23456" << "02 06 0A 04 30 3A 5F F3";
        QTest::newRow("02 06 0A 04 D8 F0 91 A4") << 0 << "-1" << "02 06 0A 04 D8 F0 91 A4";
        QTest::newRow("02 06 0A 05 00 02 1B E1") << 1 << "2" << "02 06 0A 05 00 02 1B E1";
        QTest::newRow("02 06 0A 06 FF FF 6B 90") << 2 << "65535" << "02 06 0A 06 FF FF 6B 90";
        // clang-format on
    }
    void writeFrames() {
        QFETCH(int, index);
        QFETCH(QString, entry);
        QFETCH(QString, frame);
        control<QLineEdit>(w(), "txtStationID")->setText("2");
        control<QLineEdit>(w(), "txtsetValue", index)->setText(entry);
        control<QPushButton>(w(), "cmdSet", index)->setEnabled(true);
        queryFirst();
        leaveStaleBytes();
        control<QPushButton>(w(), "cmdSet", index)->click();
        verifySent(frame, 6);
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(), frame + ' ');
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgConnected"));
        // The answer to a write fills no field.
        QCOMPARE(nextBlockDecodedAs(*f), QString("nothing"));
    }

    void writeOnClosedPort() {
        queryFirst();
        closePort();
        control<QPushButton>(w(), "cmdSet", 1)->click();
        QVERIFY(f->messages.boxes.isEmpty());
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(),
                 QString("01 06 0A 05 00 00 9A 13 "));
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgNotConnected"));
        // The write's reply kind is recorded all the same: once the port is
        // back, a block is no longer read as the query's measurement.
        QVERIFY(f->comm.setPortOpen(true));
        QCOMPARE(nextBlockDecodedAs(*f), QString("nothing"));
    }

    void writeWithBadAddressIsRefused() {
        queryFirst();
        control<QLineEdit>(w(), "txtStationID")->setText("256");
        markWindow();
        control<QPushButton>(w(), "cmdSet", 0)->click();
        verifyRefused("你输入的设备地址格式有误!", "measurement");
    }

    // The state is what is tested here: after a write no reply reaches
    // ParamIndex before the next read sets it again.
    void writeLeavesParamIndex() {
        control<QPushButton>(w(), "cmdREAD", 1)->click();
        control<QPushButton>(w(), "cmdSet", 0)->click();
        QCOMPARE(int(w().session().ParamIndex), 1);
    }

    // ---- device address ----

    void changeAddress_data() {
        // clang-format off
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("result"); // frame, or the message
        QTest::newRow("defaults") << "1" << "1" << "01 06 0B 00 00 01 4A 2E";
        QTest::newRow("1 to 5") << "1" << "5" << "01 06 0B 00 00 05 4B ED";
        QTest::newRow("35.9 is 35") << "1" << "35.9" << "01 06 0B 00 00 23 ";
        QTest::newRow("present 255") << "255" << "1" << "FF 06 0B 00 00 01 ";
        QTest::newRow("new 36") << "1" << "36" << "请指定正确的设备地址，正确值范围为1-35!";
        QTest::newRow("new 0") << "1" << "0" << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("new 0.5") << "1" << "0.5" << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("present 0") << "0" << "1" << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("present -0.5") << "-0.5" << "1" << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("new -1") << "1" << "-1" << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("present 256") << "256" << "1" << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("present 0, new 40") << "0" << "40" << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("present text first") << "a" << "b" << "你输入的原设备地址格式有误!";
        QTest::newRow("new text before range") << "0" << "b" << "你输入的目标设备地址格式有误!";
        // clang-format on
    }
    void changeAddress() {
        QFETCH(QString, present);
        QFETCH(QString, next);
        QFETCH(QString, result);
        control<QLineEdit>(w(), "txtSetID", 0)->setText(present);
        control<QLineEdit>(w(), "txtSetID", 1)->setText(next);
        queryFirst();
        markWindow();
        control<QPushButton>(w(), "cmdChangeID")->click();
        if (!QRegularExpression("^[0-9A-F ]+$").match(result).hasMatch())
            return verifyRefused(result, "measurement");
        QVERIFY(f->messages.boxes.isEmpty());
        QCOMPARE(m_sent.size(), 1);
        QVERIFY2(m_sent[0].frame.startsWith(hexBytes(qPrintable(result))),
                 m_sent[0].frame.toHex(' ').constData());
        QCOMPARE(m_sent[0].leftInBuffer, QByteArray());
        QCOMPARE(m_sent[0].threshold, 6);
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgConnected"));
        QCOMPARE(control<QPlainTextEdit>(w(), "txtState")->toPlainText(), QString());
        QCOMPARE(nextBlockDecodedAs(*f), QString("address"));
    }

    void queryAddressOnClosedPort() {
        queryFirst();
        closePort();
        control<QPushButton>(w(), "cmdReadAdd")->click();
        QCOMPARE(control<QLineEdit>(w(), "txtCommand")->text(),
                 QString("FA 25 02 00 00 01 99 FE "));
        QCOMPARE(w().frontImage(), control<QLabel>(w(), "imgNotConnected"));
        QCOMPARE(f->comm.threshold(), 6);
        QVERIFY(f->messages.boxes.isEmpty());
        // The query's reply kind and length are recorded all the same: once
        // the port is back a block is read as an address, and an upload
        // heard then as a reply of 7 bytes, one register pair.
        QVERIFY(f->comm.setPortOpen(true));
        QCOMPARE(nextBlockDecodedAs(*f), QString("address"));
        QCOMPARE(uploadFills(*f), QStringList({"100", "-", "-", "-"}));
    }

    void queryAddressFillsBothBoxes() {
        leaveStaleBytes();
        control<QPushButton>(w(), "cmdReadAdd")->click();
        verifySent("FA 25 02 00 00 01 99 FE", 6);
        f->comm.deliver(QByteArray::fromHex("FA2501076165"));
        QCOMPARE(control<QLineEdit>(w(), "txtSetID", 0)->text(), QString("7"));
        QCOMPARE(control<QLineEdit>(w(), "txtStationID")->text(), QString("7"));
        // The answer to a change is decoded as an address too.
        control<QPushButton>(w(), "cmdChangeID")->click();
        f->comm.deliver(QByteArray::fromHex("09060109222F"));
        QCOMPARE(control<QLineEdit>(w(), "txtStationID")->text(), QString("9"));
    }

    void disabledButtonsStayDisabled() {
        control<QPushButton>(w(), "comDoOnce")->click();
        control<QPushButton>(w(), "cmdOneM")->click();
        w().session().pollTimerTick();
        control<QPushButton>(w(), "cmdReadAdd")->click();
        f->comm.deliver(QByteArray(20, '\1'));
        QVERIFY(!control<QPushButton>(w(), "Command1")->isEnabled());
        QVERIFY(!control<QPushButton>(w(), "cmdREAD", 2)->isEnabled());
        QVERIFY(!control<QPushButton>(w(), "cmdSet", 2)->isEnabled());
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
