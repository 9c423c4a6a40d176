// A bad line never crashes, hangs or spins the tool: line faults from
// sensorsim while the real window polls at 50 ms, and a device that vanishes
// and comes back.
#include "control.h"
#include "livewindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace {
// Restarts use this list too, so a sensor that comes back reports the same pinned values.
const QStringList kPinned = kPinnedSensor + QStringList{"--seed", "7"};
// The longest time one handler may take, in milliseconds: two poll periods at the 50 ms used here.
constexpr double kHandlerLimitMs = 100;
} // namespace

class TestFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveWindow> m_live;

    // Needs a successful m_live->start() first. The poll count expected in lineFaults() relies on
    // this 50 ms interval.
    void startPolling() {
        control<QLineEdit>(*m_live->w, "txtTimerSet")->setText("50");
        control<QPushButton>(*m_live->w, "cmdOneM")->click();
    }

private slots:
    void init() { m_live = std::make_unique<LiveWindow>(); }
    void cleanup() { m_live.reset(); }

    // Each row gives the simulator's fault options and how many seconds to poll under them.
    void lineFaults_data() {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<int>("seconds");
        QTest::newRow("noise bytes") << QStringList{"--noise-every", "3"} << 2;
        QTest::newRow("dropped replies") << QStringList{"--drop-every", "3"} << 2;
        QTest::newRow("bad CRCs") << QStringList{"--bad-crc-every", "2"} << 2;
        // 120 ms is more than two poll periods, so a late reply arrives after newer polls have
        // gone out.
        QTest::newRow("late replies") << QStringList{"--late-every", "4", "--late-ms", "120"} << 2;
        QTest::newRow("split replies")
            << QStringList{"--split-every", "3", "--split-ms", "30"} << 2;
        QTest::newRow("two replies in one block") << QStringList{"--double-every", "3"} << 2;
        // Polling runs one second longer than the flood, which leaves time for clean replies
        // before the values are compared.
        QTest::newRow("flood at line rate for 10 s") << QStringList{"--flood", "10"} << 11;
    }
    void lineFaults() {
        QFETCH(QStringList, fault);
        QFETCH(int, seconds);
        QString why;
        QVERIFY2(m_live->start(kPinned + fault, &why), qPrintable(why));
        startPolling();
        // Fonts and the like load with the first reply; measure from then on.
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(*m_live->w, "lblErrCounter")->text().toInt() > 1,
                                 5000);
        m_live->w->session().resetLongestHandler();
        qint64 mostBuffered = 0;
        QTimer watch;
        // The lambda refers to locals of this function. That holds because watch is declared after
        // mostBuffered and is destroyed first, which ends the connection.
        connect(&watch, &QTimer::timeout,
                [&] { mostBuffered = std::max(mostBuffered, m_live->comm->inBufferCount()); });
        // Samples about ten times per poll period, whenever the event loop runs; the waits below
        // keep it running.
        watch.start(5);
        // Five polls of slack are allowed: 2 s needs 2000 / 50 - 5 = 35 polls, and the 11 s flood
        // needs 215. A tool that hangs or falls behind runs into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(*m_live->w, "lblCounter")->text().toInt() >=
                                     seconds * 1000 / 50 - 5,
                                 seconds * 1000 + 5000);
        // Once the fault is over, or between faulty replies, the values are right.
        QTRY_COMPARE_WITH_TIMEOUT(m_live->values(), kPinnedValues, 5000);
        // Line faults must not be taken for a lost port: it stays open and the user sees no box.
        QVERIFY(m_live->comm->portOpen());
        QVERIFY(m_live->messages.boxes.isEmpty());
        QVERIFY(mostBuffered <= serial::CommControl::kReadBufferCap);
        QVERIFY2(
            m_live->w->session().longestHandlerMs() < kHandlerLimitMs,
            qPrintable(
                QString("longest handler %1 ms").arg(m_live->w->session().longestHandlerMs())));
    }

    void vanishingPortAndReturn() {
        QString why;
        QVERIFY2(m_live->start(kPinned, &why), qPrintable(why));
        ui::FrmMain& w = *m_live->w;
        startPolling();
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(w, "lblErrCounter")->text().toInt() >= 3, 5000);

        m_live->sim->kill();
        QTRY_COMPARE_WITH_TIMEOUT(m_live->messages.texts(),
                                  QStringList{"打开串口出错，请确定串口是否已被占用"}, 5000);
        QCOMPARE(w.frontImage(), control<QLabel>(w, "imgNotConnected"));
        // The loss itself is reported from the event loop, maybe after that tick.
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(w, "imgNotConnected")->toolTip().contains("COM1"),
                                 2000);
        // While the port is gone the tool idles although the poll timer runs.
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // qWait keeps the event loop running, so the 50 ms timer goes on firing, about twenty
        // times, while the CPU time is measured.
        QTest::qWait(1000);
        // CPU seconds per second of measured wall time, as qWait may overrun. 0.02 s used in 1.0 s
        // gives 0.02 and passes; 0.05 does not.
        const double share = (cpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
        QVERIFY2(share < 0.05, qPrintable(QString("CPU share %1").arg(share)));
        QCOMPARE(m_live->messages.boxes.size(), 1);
        // The timer was never stopped, so the low CPU share comes from cheap ticks, and polling
        // can resume without another press of the button.
        QVERIFY(w.session().Timer2.isActive());

        // The sensor comes back at the same name; the operator picks the port
        // again and polling resumes by itself.
        QVERIFY(m_live->restartSim(kPinned));
        // Clears the readings from before the loss, so the pinned values checked below must come
        // from the returned sensor.
        for (QLineEdit* box : controls<QLineEdit>(w, "txtValue"))
            box->setText("?");
        pick(control<ui::ListBox>(w, "Combo1"), 0);
        QVERIFY(m_live->comm->portOpen());
        // The counter keeps its earlier total, so progress is measured from here.
        const int events = control<QLabel>(w, "lblErrCounter")->text().toInt();
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(w, "lblErrCounter")->text().toInt() >= events + 3,
                                 5000);
        QCOMPARE(m_live->values(), kPinnedValues);
        QCOMPARE(m_live->messages.boxes.size(), 1);
    }

    // Each cycle kills the sensor, waits for the port to close, restarts the sensor and picks the
    // port again.
    void hundredVanishCyclesLeakNothing() {
        QString why;
        QVERIFY2(m_live->start(kPinned + QStringList{"--no-pacing"}, &why), qPrintable(why));
        ui::FrmMain& w = *m_live->w;
        auto cycle = [&] {
            m_live->sim->kill();
            // No polling is started in this test, so the tool has to notice the loss and close the
            // port without a poll to reveal it.
            QTRY_VERIFY_WITH_TIMEOUT(!m_live->comm->portOpen(), 5000);
            QVERIFY(m_live->restartSim(kPinned + QStringList{"--no-pacing"}));
            pick(control<ui::ListBox>(w, "Combo1"), 0);
            QVERIFY2(m_live->comm->portOpen(), qPrintable(m_live->comm->lastError()));
        };
        cycle(); // warms up whatever Qt opens once
        // Counted with the sensor running and the port open, the same state in which the last
        // cycle ends, so the two counts can be compared exactly.
        const int fds = openFileDescriptors();
        for (int i = 0; i < 100; ++i) {
            cycle();
            // A failed QVERIFY inside the lambda returns from the lambda only, so the loop checks
            // for it and stops.
            if (QTest::currentTestFailed())
                return;
        }
        // Even one descriptor left open per cycle would add 100 here.
        QCOMPARE(openFileDescriptors(), fds);
        control<QPushButton>(w, "comDoOnce")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_live->values(), kPinnedValues, 5000);
    }

    void openFailureReasonIsShown() {
        QString why;
        QVERIFY2(m_live->start(kPinned, &why), qPrintable(why));
        ui::FrmMain& w = *m_live->w;
        // The link points to a file that does not exist, so COM2 has a name in ports/ but cannot
        // be opened.
        QVERIFY(QFile::link(m_live->dir.filePath("missing"), m_live->dir.filePath("ports/COM2")));
        pick(control<ui::ListBox>(w, "Combo1"), 1);
        QVERIFY(!m_live->comm->portOpen());
        QVERIFY(control<ui::ListBox>(w, "Combo1")->toolTip().contains("COM2"));
        QVERIFY(control<QLabel>(w, "imgNotConnected")->toolTip().contains("COM2"));
        QVERIFY(m_live->messages.boxes.isEmpty()); // as before: a failed opening is silent
        pick(control<ui::ListBox>(w, "Combo1"), 0);
        QVERIFY(m_live->comm->portOpen());
        // A successful opening clears the reason left by the failed one.
        QCOMPARE(control<ui::ListBox>(w, "Combo1")->toolTip(), QString());
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
