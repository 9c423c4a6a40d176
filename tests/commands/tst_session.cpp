// The session without a window: the operator commands on a console panel,
// through the QSerialPort control, against sensorsim on a pty. No widget is
// created (the program links none).
#include "commands/address.h"
#include "commands/measurement.h"
#include "commands/parameters.h"
#include "livesession.h"
#include "polltick.h"

#include <QSignalSpy>
#include <QTest>

using namespace commands;

namespace {
constexpr int kReplyTimeoutMs = 5000;
const QStringList kPinnedValues = {"4660", "-10.50", "60", "0.02"};

// RX lines the sensor logged, in order.
QStringList requestsSeen(SimProcess& sim) {
    QStringList rx;
    for (const QString& line : sim.log().split('\n'))
        if (line.startsWith("RX "))
            rx << line.mid(3).trimmed();
    return rx;
}
} // namespace

class TestSession : public QObject {
    Q_OBJECT

    LiveSession m_live;
    ConsolePanel& m_panel = m_live.panel;
    RecordingMessages& m_messages = m_live.messages;
    Session* m_s = nullptr;
    serial::CommControl* m_comm = nullptr;
    SimProcess* m_sim = nullptr;

    void press(const std::function<void(Session&)>& handler) { m_live.press(handler); }

private slots:
    void initTestCase() {
        QString why;
        QVERIFY2(m_live.start({"--values", "4660,-10.5,60,0.02", "--baud", "9600", "--log"}, &why),
                 qPrintable(why));
        m_s = m_live.session.get();
        m_comm = m_live.comm.get();
        m_sim = m_live.sim.get();
        // Start-up lets polling send: a tick puts the query on the line, and
        // its reply comes back.
        QSignalSpy received(m_s, &Session::blockReceived);
        QVERIFY(pollTickCounts(*m_s));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kReplyTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(requestsSeen(*m_sim), QStringList{"01 03 00 00 00 04 44 09"},
                                  kReplyTimeoutMs);
        QCOMPARE(m_panel.text(Field::txtStationID), QString("1"));
        QCOMPARE(m_panel.selectedIndex(List::Combo1), 0);
        QCOMPARE(m_panel.itemText(List::Combo2, m_panel.selectedIndex(List::Combo2)),
                 QString("9600"));
        QVERIFY(m_messages.boxes.isEmpty());
    }

    // Selecting a port in code runs the port switch at once, which reports
    // the port it opened.
    void portSwitchReportsTheOpening() {
        QSignalSpy opened(m_s, &Session::portOpened);
        QSignalSpy failed(m_s, &Session::portFailed);
        m_panel.select(List::Combo1, 0);
        QCOMPARE(opened.size(), 1);
        QVERIFY(m_comm->portOpen());
        m_panel.select(List::Combo1, 5); // COM6: no entry in ports/
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed[0][0].toString().contains("ports/ 文件夹中没有此项"));
        m_panel.select(List::Combo1, 0);
        QCOMPARE(opened.size(), 2);
    }

    void singleQuery() {
        QSignalSpy written(m_s, &Session::requestWritten);
        QSignalSpy received(m_s, &Session::blockReceived);
        press(commands::singleQuery);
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
        QCOMPARE(m_panel.text(Field::txtState), QString(" 01 03 08 12 34 FB E6 17 70 00 02 F9 32"));
        QCOMPARE(m_panel.front(), Indicator::imgConnected);
        QVERIFY(m_messages.boxes.isEmpty());
    }

    void parameterWriteAndReadBack() {
        m_panel.setText(txtsetValue(0), "1.5");
        QSignalSpy closed(m_live.monitor.get(), &Monitor::exchangeClosed);
        press([](Session& s) { writeParameter(s, 0); });
        QCOMPARE(m_panel.text(Field::txtCommand), QString("01 06 0A 04 3A 98 D8 D9 "));
        // The device echoes all 8 bytes; the event fires at 6, and the
        // receive handler empties the buffer after taking the block, so the
        // tail of the echo may be gone. The read waits until the line is
        // quiet again: the monitor has closed the write's exchange.
        QTRY_VERIFY_WITH_TIMEOUT(m_panel.text(Field::txtState).startsWith(" 01 06 0A 04 3A 98"),
                                 kReplyTimeoutMs);
        // (The query before may close first, when the write supersedes it.)
        QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty() &&
                                     closed.last()[0].value<core::ExchangeResult>().kind ==
                                         core::RequestKind::ParameterWrite,
                                 kReplyTimeoutMs);

        m_panel.setText(txtsetValue(0), "0");
        QSignalSpy read(m_s, &Session::parameterRead);
        press([](Session& s) { readParameter(s, 0); });
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, kReplyTimeoutMs);
        QCOMPARE(m_panel.text(txtsetValue(0)), QString("1.5000"));
        QCOMPARE(read[0][0].toInt(), 0);
        QVERIFY(requestsSeen(*m_sim).contains("01 03 00 04 00 01 C5 CB"));
    }

    void addressQuery() {
        m_panel.setText(txtSetID(0), "9");
        m_panel.setText(Field::txtStationID, "9");
        QSignalSpy read(m_s, &Session::addressRead);
        press(queryAddress);
        QCOMPARE(m_panel.text(Field::txtCommand), QString("FA 25 02 00 00 01 99 FE "));
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, kReplyTimeoutMs);
        QCOMPARE(m_panel.text(txtSetID(0)), QString("1"));
        QCOMPARE(m_panel.text(Field::txtStationID), QString("1"));
    }

    // A field that gives no byte is refused before anything goes out: the
    // next request the sensor sees is the one after it.
    void refusedFieldsSendNothing_data() {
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
        m_messages.boxes.clear();
        m_panel.setText(f, text);
        press(commands::singleQuery);
        press([](Session& s) { readParameter(s, 1); });
        QCOMPARE(m_messages.texts(), (QStringList{message, message}));
        m_panel.setText(f, before);
        QSignalSpy received(m_s, &Session::blockReceived);
        press(commands::singleQuery);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kReplyTimeoutMs);
        QCOMPARE(requestsSeen(*m_sim).mid(seen), QStringList{"01 03 00 00 00 04 44 09"});
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
