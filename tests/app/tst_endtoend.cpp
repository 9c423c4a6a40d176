// The whole exchange: the real window and the QSerialPort control against
// sensorsim in its own process, found through ports/COM1 in the program
// directory.
#include "control.h"
#include "livewindow.h"
#include "polltick.h"

#include <fcntl.h>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <termios.h>
#include <unistd.h>

namespace {
// An upper bound, not a delay: the QTRY macros return as soon as their condition holds, so only a
// failing check spends the full five seconds.
constexpr int kReplyTimeoutMs = 5000;

// The output speed the tool's side of the pty is set to.
speed_t lineSpeed(const QString& device) {
    // Terminal settings belong to the device, not to one descriptor, so this second open sees what
    // the tool set. O_NOCTTY keeps the pty from becoming the test's controlling terminal.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    // The order matters: with fd at -1 the && stops before tcgetattr, and t stays zeroed.
    const bool ok = fd >= 0 && tcgetattr(fd, &t) == 0;
    if (fd >= 0)
        ::close(fd);
    // Zero is B0, which equals neither B9600 nor B19200, so a failed open or read fails the
    // caller's comparison instead of passing unnoticed.
    return ok ? cfgetospeed(&t) : speed_t(0);
}
const QStringList kPinned = kPinnedSensor + QStringList{"--log"};
} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveWindow> m_live;
    // Both pointers are borrowed from m_live: start() sets them, and they are valid until
    // cleanup() destroys the LiveWindow.
    ui::FrmMain* m_w = nullptr;
    SimProcess* m_sim = nullptr;

    void start(const QStringList& simArgs) {
        QString why;
        QVERIFY2(m_live->start(simArgs, &why), qPrintable(why));
        m_w = m_live->w.get();
        m_sim = m_live->sim.get();
        // Later checks compare the complete list of message boxes, so a test has to begin with
        // none.
        QVERIFY(m_live->messages.boxes.isEmpty());
    }
    QStringList values() const { return m_live->values(); }

private slots:
    // Qt Test runs init() and cleanup() around each test function, so no window, simulator or
    // settings folder carries over to the next.
    void init() { m_live = std::make_unique<LiveWindow>(); }
    void cleanup() { m_live.reset(); }

    void singleQueryShowsTheSensorsValues() {
        start(kPinned);
        control<QPushButton>(*m_w, "comDoOnce")->click();
        QTRY_COMPARE_WITH_TIMEOUT(values(), kPinnedValues, kReplyTimeoutMs);
        QCOMPARE(m_w->frontImage(), control<QLabel>(*m_w, "imgConnected"));
        // The Modbus reply: station 1, function 3, 8 data bytes, four registers and the CRC. The
        // registers are 0x1234 = 4660, 0xFBE6 = -1050 as a signed number, 0x1770 = 6000 and 2.
        QCOMPARE(control<QPlainTextEdit>(*m_w, "txtState")->toPlainText(),
                 QString(" 01 03 08 12 34 FB E6 17 70 00 02 F9 32"));
        // The matching request as the simulator received it: four registers from address 0, then
        // the CRC.
        QVERIFY(m_sim->log().contains("RX 01 03 00 00 00 04 44 09"));
    }

    // Despite its name, lblErrCounter rises with the replies, and lblCounter with the polls.
    // Nothing is lost when the two end equal.
    void pollingAt50msLosesNothing() {
        start(kPinned);
        control<QLineEdit>(*m_w, "txtTimerSet")->setText("50");
        control<QPushButton>(*m_w, "cmdOneM")->click();
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(*m_w, "lblCounter")->text().toInt() >= 40,
                                 10000); // two seconds
        // Polling stops before the comparison so that lblCounter stands still while the last reply
        // comes in.
        control<QPushButton>(*m_w, "cmdStopOnce")->click();
        // The reply to the last poll may still be on the line.
        QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*m_w, "lblErrCounter")->text(),
                                  control<QLabel>(*m_w, "lblCounter")->text(), kReplyTimeoutMs);
        QVERIFY(m_live->messages.boxes.isEmpty());
        QCOMPARE(values(), kPinnedValues);
    }

    void parameterReadAndWriteRoundTrip() {
        start(kPinned);
        // A text the sensor will not return, so the 1.0000 awaited below can only come from the
        // reply.
        control<QLineEdit>(*m_w, "txtsetValue", 0)->setText("0");
        control<QPushButton>(*m_w, "cmdREAD", 0)->click();
        QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(*m_w, "txtsetValue", 0)->text(),
                                  QString("1.0000"), kReplyTimeoutMs);

        control<QLineEdit>(*m_w, "txtsetValue", 0)->setText("1.5");
        control<QPushButton>(*m_w, "cmdSet", 0)->click();
        // The register holds the coefficient times 10000: 1.5 becomes 15000, which is 0x3A98. The
        // sensor answers a single-register write by repeating the request, so TX and RX carry the
        // same bytes.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->log().contains("TX 01 06 0A 04 3A 98"), kReplyTimeoutMs);
        // No wait is needed: the reply is already logged, and the request came before it.
        QVERIFY(m_sim->log().contains("RX 01 06 0A 04 3A 98"));
        // The write arms its event at 6 bytes, so the dump shows the echo's head.
        QTRY_VERIFY_WITH_TIMEOUT(control<QPlainTextEdit>(*m_w, "txtState")
                                     ->toPlainText()
                                     .startsWith(" 01 06 0A 04 3A 98"),
                                 kReplyTimeoutMs);

        // Overwrites the typed 1.5, so that 1.5000 proves the sensor stored the value and the box
        // is not just showing old input.
        control<QLineEdit>(*m_w, "txtsetValue", 0)->setText("?");
        control<QPushButton>(*m_w, "cmdREAD", 0)->click();
        QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(*m_w, "txtsetValue", 0)->text(),
                                  QString("1.5000"), kReplyTimeoutMs);
        // The coefficient scales the illuminance the sensor reports.
        control<QPushButton>(*m_w, "comDoOnce")->click();
        // The pinned illuminance is 4660, and 4660 x 1.5 = 6990.
        QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(*m_w, "txtValue", 0)->text(), QString("6990"),
                                  kReplyTimeoutMs);
    }

    void addressChangeThenQueryAtTheNewAddress() {
        start(kPinned);
        // Index 1 takes the new address, while index 0 shows the current one and follows once the
        // change is done.
        control<QLineEdit>(*m_w, "txtSetID", 1)->setText("5");
        control<QPushButton>(*m_w, "cmdChangeID")->click();
        QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(*m_w, "txtStationID")->text(), QString("5"),
                                  kReplyTimeoutMs);
        QCOMPARE(control<QLineEdit>(*m_w, "txtSetID", 0)->text(), QString("5"));
        control<QPushButton>(*m_w, "comDoOnce")->click();
        // No query ran before the change, so these values can only come from the station at
        // address 5.
        QTRY_COMPARE_WITH_TIMEOUT(values(), kPinnedValues, kReplyTimeoutMs);
        // The frame is given without its CRC, since contains() matches on the leading bytes. The
        // first byte, 05, is what matters here.
        QVERIFY(m_sim->log().contains("RX 05 03 00 00 00 04"));
    }

    void addressQueryFillsBothBoxes() {
        start(kPinned + QStringList{"--address", "7"});
        control<QPushButton>(*m_w, "cmdReadAdd")->click();
        QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(*m_w, "txtSetID", 0)->text(), QString("7"),
                                  kReplyTimeoutMs);
        // Compared without waiting: by the time the first box shows the address, the second must
        // show it too.
        QCOMPARE(control<QLineEdit>(*m_w, "txtStationID")->text(), QString("7"));
    }

    void startUpAndSaveOpenTheRealLineAtTheirRate() {
        start(kPinned);
        QCOMPARE(lineSpeed(m_sim->device()), speed_t(B9600));
        pick(control<ui::ListBox>(*m_w, "Combo2"), 3); // 19200
        control<QPushButton>(*m_w, "cmdCom")->click();
        // Comparing the whole list also proves that saving raised one box and no error beside it.
        QCOMPARE(m_live->messages.texts(), QStringList{"串口设置保存成功"});
        QVERIFY(m_live->comm->portOpen());
        QCOMPARE(lineSpeed(m_sim->device()), speed_t(B19200));
        QFile f(m_live->dir.filePath("comm.set"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds the port number and the rate, ended by CR LF, and is compared byte for
        // byte.
        QCOMPARE(f.readAll(), QByteArray("1,19200\r\n"));
        // The reopened port carries a query.
        control<QPushButton>(*m_w, "comDoOnce")->click();
        QTRY_COMPARE_WITH_TIMEOUT(values(), kPinnedValues, kReplyTimeoutMs);
    }

    void portVanishingUnderPollingTellsOnce() {
        start(kPinned);
        control<QLineEdit>(*m_w, "txtTimerSet")->setText("50");
        control<QPushButton>(*m_w, "cmdOneM")->click();
        // Three replies show that polling really worked before the device is taken away.
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(*m_w, "lblErrCounter")->text().toInt() >= 3,
                                 kReplyTimeoutMs);
        m_sim->kill();
        QTRY_COMPARE_WITH_TIMEOUT(m_live->messages.texts(),
                                  QStringList{"打开串口出错，请确定串口是否已被占用"},
                                  kReplyTimeoutMs);
        QCOMPARE(m_w->frontImage(), control<QLabel>(*m_w, "imgNotConnected"));
        // Taken after the box has appeared, so the poll that met the loss is already counted and
        // any further change would be a new poll.
        const QString polls = control<QLabel>(*m_w, "lblCounter")->text();
        // Later ticks stay silent: polling finds the port no longer ready.
        QSignalSpy ticks(&m_w->session().Timer2, &QTimer::timeout);
        // Waiting for real timer ticks, not for a fixed time, proves the silence: the timer fired
        // at least three times, yet the box count and the poll count stay as they were.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, kReplyTimeoutMs);
        QCOMPARE(m_live->messages.boxes.size(), 1);
        QCOMPARE(control<QLabel>(*m_w, "lblCounter")->text(), polls);
        QVERIFY(!pollTickCounts(m_w->session()));
        QCOMPARE(m_live->messages.boxes.size(), 1);
        QVERIFY(control<QLabel>(*m_w, "imgNotConnected")->toolTip().contains("COM1"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
