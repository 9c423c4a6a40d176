// The session without a window: the operator commands on a console panel,
// through the QSerialPort control, against sensorsim on a pty. No widget is
// created (the program links none).
#include "commands/address.h"
#include "commands/consolepanel.h"
#include "commands/measurement.h"
#include "commands/parameters.h"
#include "commands/session.h"
#include "recordingmessages.h"
#include "serial/qserialcontrol.h"
#include "simprocess.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace commands;

namespace {
constexpr int kReplyTimeoutMs = 5000;
// The values as the panel shows them, with two decimals for the temperature, so -10.5 given to the
// sensor is expected as -10.50.
const QStringList kPinnedValues = {"4660", "-10.50", "60", "0.02"};

// RX lines the sensor logged, in order.
QStringList requestsSeen(SimProcess& sim) {
    // The log covers the sensor's whole run, so a test that wants only its own requests has to
    // note the count beforehand and skip that many.
    QStringList rx;
    for (const QString& line : sim.log().split('\n'))
        if (line.startsWith("RX "))
            rx << line.mid(3).trimmed();
    return rx;
}
} // namespace

// One sensor, panel and session serve all the tests, which run in the order declared. Whatever a
// test leaves in the panel's fields is what the next one sends, so each has to end with station 1
// and a working request in place.
class TestSession : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<serial::QSerialControl> m_comm;
    RecordingMessages m_messages;
    ConsolePanel m_panel;
    std::unique_ptr<Session> m_s;

    // Takes a plain function pointer, so a lambda passed here must capture nothing; a parameter
    // index is written into its body instead.
    void press(void (*handler)(Session&)) {
        m_s->run([this, handler] { handler(*m_s); });
    }

private slots:
    void initTestCase() {
        m_sim = std::make_unique<SimProcess>(
            m_dir.path(), 1,
            QStringList{"--values", "4660,-10.5,60,0.02", "--baud", "9600", "--log"});
        QVERIFY(m_sim->isRunning());
        // Port 1 at 9600 baud matches the simulator started above, which offers its line as
        // ports/COM1 in the same directory. The file has to be closed, and so flushed, before
        // load() runs.
        QFile settings(m_dir.filePath("comm.set"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("1,9600\r\n");
        settings.close();
        m_comm = std::make_unique<serial::QSerialControl>(serial::PortMap(m_dir.path()));
        m_s = std::make_unique<Session>(m_panel, *m_comm, m_messages, m_dir.path());
        // The spy has to be attached before load(), which opens the port and emits the signal
        // before it returns; the count is checked without waiting.
        QSignalSpy opened(m_s.get(), &Session::portOpened);
        m_s->load();
        QVERIFY2(m_comm->portOpen(), qPrintable(m_comm->lastError()));
        QCOMPARE(opened.size(), 1);
        QVERIFY(m_s->PortReady);
        QCOMPARE(m_panel.text(Field::txtStationID), QString("1"));
        QCOMPARE(m_panel.selectedIndex(List::Combo1), 0);
        QCOMPARE(m_panel.itemText(List::Combo2, m_panel.selectedIndex(List::Combo2)),
                 QString("9600"));
        QVERIFY(m_messages.boxes.isEmpty());
    }
    void cleanupTestCase() {
        // Reverse order of creation: the session was built on the control, and the control talks
        // to the simulator's line.
        m_s.reset();
        m_comm.reset();
        m_sim.reset();
    }

    void singleQuery() {
        QSignalSpy written(m_s.get(), &Session::requestWritten);
        QSignalSpy received(m_s.get(), &Session::blockReceived);
        press(commands::singleQuery);
        // These checks run before control goes back to the event loop, so they see the state
        // between request and reply: yellow indicator, red values. txtCommand ends in a space,
        // while txtState starts with one.
        QCOMPARE(m_panel.text(Field::txtCommand), QString("01 03 00 00 00 04 44 09 "));
        QCOMPARE(m_panel.front(), Indicator::ImgYellow);
        QCOMPARE(m_panel.colour(txtValue(0)), TextColour::Red);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written[0][0].value<core::RequestKind>(), core::RequestKind::MeasurementRead);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kReplyTimeoutMs);
        QStringList values;
        for (int k = 0; k < 4; ++k) {
            values << m_panel.text(txtValue(k));
            QCOMPARE(m_panel.colour(txtValue(k)), TextColour::Black);
        }
        QCOMPARE(values, kPinnedValues);
        // 12 34 is 4660, FB E6 is 64486 or -1050 signed, 17 70 is 6000 and 00 02 is 2; F9 32 is
        // the CRC, low byte first.
        QCOMPARE(m_panel.text(Field::txtState), QString(" 01 03 08 12 34 FB E6 17 70 00 02 F9 32"));
        QCOMPARE(m_panel.front(), Indicator::imgConnected);
        QVERIFY(m_messages.boxes.isEmpty());
    }

    void parameterWriteAndReadBack() {
        // The coefficient is sent times 10000: 1.5 becomes 15000 = 3A 98.
        m_panel.setText(txtsetValue(0), "1.5");
        press([](Session& s) { writeParameter(s, 0); });
        QCOMPARE(m_panel.text(Field::txtCommand), QString("01 06 0A 04 3A 98 D8 D9 "));
        // The device echoes all 8 bytes; the event fires at 6.
        QTRY_VERIFY_WITH_TIMEOUT(m_panel.text(Field::txtState).startsWith(" 01 06 0A 04 3A 98"),
                                 kReplyTimeoutMs);
        // Each byte shown takes three characters, so size / 3 counts the bytes already taken;
        // adding those still buffered must give 8. Waiting for this keeps the echo's last two
        // bytes from arriving during the read back.
        QTRY_COMPARE_WITH_TIMEOUT(m_panel.text(Field::txtState).size() / 3 +
                                      m_comm->inBufferCount(),
                                  qint64(8), kReplyTimeoutMs);

        // Overwriting the field first means the 1.5000 below can only come from the device. It is
        // read at register 4, though it was written to 0A04.
        m_panel.setText(txtsetValue(0), "0");
        QSignalSpy read(m_s.get(), &Session::parameterRead);
        press([](Session& s) { readParameter(s, 0); });
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, kReplyTimeoutMs);
        QCOMPARE(m_panel.text(txtsetValue(0)), QString("1.5000"));
        QCOMPARE(read[0][0].toInt(), 0);
        QVERIFY(requestsSeen(*m_sim).contains("01 03 00 04 00 01 C5 CB"));
    }

    void addressQuery() {
        // With 9 in both fields, the 1 expected later must come from the reply. The request starts
        // with FA 25 whatever station is entered, so it reaches a sensor whose address is unknown.
        // The answer also puts station 1 back for the tests that follow.
        m_panel.setText(txtSetID(0), "9");
        m_panel.setText(Field::txtStationID, "9");
        QSignalSpy read(m_s.get(), &Session::addressRead);
        press(queryAddress);
        QCOMPARE(m_panel.text(Field::txtCommand), QString("FA 25 02 00 00 01 99 FE "));
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, kReplyTimeoutMs);
        QCOMPARE(m_panel.text(txtSetID(0)), QString("1"));
        QCOMPARE(m_panel.text(Field::txtStationID), QString("1"));
    }

    // A field that gives no byte is refused before anything goes out: the
    // next request the sensor sees is the one after it.
    void refusedFieldsSendNothing_data() {
        // The field travels through the data table as an int and is cast back in the test. The
        // texts 999 and 300 are numbers, but exceed 255, the most a byte holds.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("address 999") << int(Field::txtStationID) << "999"
                                     << "你输入的设备地址格式有误!";
        QTest::newRow("function 999") << int(Field::txtFunID) << "999"
                                      << "你输入的功能码格式有误!";
        QTest::newRow("start 300") << int(Field::txtStartID) << "300"
                                   << "你输入的起始地址格式有误!";
    }
    void refusedFieldsSendNothing() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const auto f = static_cast<Field>(field);
        const QString before = m_panel.text(f);
        const int seen = requestsSeen(*m_sim).size();
        // The message recorder is shared, so boxes from an earlier row would break the exact
        // comparison below.
        m_messages.boxes.clear();
        m_panel.setText(f, text);
        // Both commands build their request from the same fields, so each must refuse with the
        // same message: two presses, two boxes.
        press(commands::singleQuery);
        press([](Session& s) { readParameter(s, 1); });
        QCOMPARE(m_messages.texts(), (QStringList{message, message}));
        m_panel.setText(f, before);
        QSignalSpy received(m_s.get(), &Session::blockReceived);
        // A good query marks the end of the check: the line keeps its order, so a request wrongly
        // sent earlier would be logged before this one. That avoids waiting a fixed time to show
        // that nothing came.
        press(commands::singleQuery);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kReplyTimeoutMs);
        QCOMPARE(requestsSeen(*m_sim).mid(seen), QStringList{"01 03 00 00 00 04 44 09"});
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
