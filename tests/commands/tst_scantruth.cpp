// SPDX-License-Identifier: GPL-3.0-or-later
// The window's bus scan and address check on sensorsim say what happened on
// the line: an address change without its own reply is not verified,
// whatever answers at the new address; a scan cut short by a lost port says
// where it stopped and that the address query was never sent; bytes that
// answer none of the scan's requests (an active upload under way when the
// scan starts, a late reply to the last scan's address query) are dropped
// and counted, never listed as a station.
#include "commands/session.h"
#include "control.h"
#include "livewindow.h"
#include "ui/scanwindow.h"
#include "ui/strip.h"
#include "ui/workbench.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using commands::StripItem;
using commands::StripTone;

namespace {

constexpr int kWaitMs = 5000;
// The change's timeout, then a read at the new address and two at the old.
constexpr int kVerifyWaitMs = 10000;
const QString kPinnedText = QStringLiteral("4660 LX  -10.50 ℃  60 %RH  0.02 m/S");

QList<int> addresses(const QList<commands::Responder>& found) {
    QList<int> a;
    for (const commands::Responder& r : found)
        a << r.address;
    return a;
}

// The number of stray bytes the result line gives, or -1 without one.
int strayBytes(const QString& result) {
    static const QRegularExpression stray(QStringLiteral("丢弃无关字节 (\\d+) 个"));
    const QRegularExpressionMatch m = stray.match(result);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestScanTruth : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveWindow> m_live;

    ui::FrmMain& start(const QStringList& simArgs) {
        m_live = std::make_unique<LiveWindow>();
        QString why;
        if (!m_live->start(kPinnedSensor + simArgs, &why))
            qFatal("live window: %s", qPrintable(why));
        m_live->w->show();
        return *m_live->w;
    }

    ui::ScanWindow* openScan(ui::FrmMain& w, int to) {
        for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
            if (b->text() == "总线扫描")
                b->click();
        auto* scan = qobject_cast<ui::ScanWindow*>(w.workbench()->window("总线扫描"));
        if (scan)
            scan->toBox()->setValue(to);
        return scan;
    }

    static QString result(ui::ScanWindow* scan) { return scan->summaryLabel()->text(); }

private slots:
    void cleanup() { m_live.reset(); }

    void changeWithoutItsReplyIsNotVerified_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("strip");
        QTest::newRow("nobody at 1, another sensor at 5")
            << QStringList{"--address", "5"}
            << QString("地址未验证: 更改命令无应答，地址 5 已有设备应答");
        QTest::newRow("nobody at 1 nor at 5")
            << QStringList{"--address", "9"} << QString("地址未验证: 更改命令无应答");
    }
    void changeWithoutItsReplyIsNotVerified() {
        QFETCH(QStringList, sim);
        QFETCH(QString, strip);
        ui::FrmMain& w = start(sim);
        const QString stationBefore = control<QLineEdit>(w, "txtStationID")->text();
        QSignalSpy checked(&w.workbench()->addressVerifier, &commands::AddressVerifier::checked);
        control<QLineEdit>(w, "txtSetID", 0)->setText("1");
        control<QLineEdit>(w, "txtSetID", 1)->setText("5");
        control<QPushButton>(w, "cmdChangeID")->click();
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, kVerifyWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.strip()->label(StripItem::Address)->text(), strip, kWaitMs);
        QCOMPARE(w.workbench()->status.tone(StripItem::Address), StripTone::Fault);
        // No reply: the handler moved nothing, as ever.
        QCOMPARE(control<QLineEdit>(w, "txtStationID")->text(), stationBefore);
        QCOMPARE(control<QLineEdit>(w, "txtSetID", 0)->text(), QString("1"));
        QVERIFY(!w.workbench()->lineHeld());
    }

    // The sensor goes away at the third address: the scan ends there.
    void scanCutShortByALostPortSaysSo() {
        ui::FrmMain& w = start({});
        ui::ScanWindow* scan = openScan(w, 247);
        QVERIFY(scan);
        connect(scan->progressBar(), &QProgressBar::valueChanged, this, [&](int done) {
            if (done == 3)
                m_live->sim->kill();
        });
        scan->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
        QVERIFY(!scan->scanning());
        QCOMPARE(addresses(scan->responders()), QList<int>{1});
        QVERIFY(scan->progressBar()->value() < 10);
        static const QRegularExpression cut(
            QStringLiteral("^扫描未完成：串口已断开（(.+)），最后尝试的地址 (\\d+)（9600 "
                           "波特率）。找到 1 个传感器。$"));
        const QRegularExpressionMatch m = cut.match(result(scan));
        QVERIFY2(m.hasMatch(), qPrintable(result(scan)));
        QVERIFY2(m.captured(1).contains("设备已断开"), qPrintable(result(scan)));
        const int last = m.captured(2).toInt();
        QVERIFY2(last >= 3 && last <= 5, qPrintable(result(scan)));
        QCOMPARE(scan->queryLabel()->text(), QString("读地址：未发送"));
    }

    // The sensor in mode 2 has begun an active upload when the scan starts:
    // the upload is drained and counted, and the first reply is clean.
    void uploadUnderWayAtTheStartIsDropped() {
        ui::FrmMain& w = start({"--mode", "2", "--interval", "1"});
        ui::ScanWindow* scan = openScan(w, 2);
        QVERIFY(scan);
        bool started = false;
        bool over = false;
        connect(&w.session().MSComm1, &serial::SerialControl::bytesArrived, this, [&] {
            if (started || w.workbench()->monitor.engine().exchangeOpen())
                return;
            started = true;
            QTimer::singleShot(0, this, [&] {
                scan->startButton()->click();
                QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
                over = true;
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(over, kWaitMs);
        QCOMPARE(addresses(scan->responders()), QList<int>{1});
        QVERIFY(scan->responders()[0].warning.isEmpty());
        QCOMPARE(scan->table()->item(0, ui::ScanWindow::Reading)->text(), kPinnedText);
        QVERIFY(!scan->table()->item(0, ui::ScanWindow::Remark)->text().contains("共用此地址"));
        // Of the upload's 11 bytes, those that had not yet been taken.
        const int stray = strayBytes(result(scan));
        QVERIFY2(stray > 0 && stray <= 11, qPrintable(result(scan)));
    }

    // A sensor at 30 answers 100 ms late: the reply to the first scan's
    // address query comes while the next scan asks 1, and is no reply of 1's.
    void lateQueryReplyOfTheLastScanIsDropped() {
        ui::FrmMain& w = start({"--address", "30", "--late-every", "1", "--late-ms", "100"});
        ui::ScanWindow* scan = openScan(w, 2);
        QVERIFY(scan);
        // The second scan starts the moment the first has ended.
        QSignalSpy ended(scan, &ui::ScanWindow::scanEnded);
        scan->startButton()->click();
        QVERIFY(ended.wait(60000));
        QVERIFY(scan->responders().isEmpty());
        scan->startButton()->click();
        QVERIFY(ended.wait(60000));
        QVERIFY(scan->responders().isEmpty());
        QCOMPARE(scan->table()->rowCount(), 0);
        // FA 25 01 1E CRC.
        QCOMPARE(strayBytes(result(scan)), 6);
    }
};

QTEST_MAIN(TestScanTruth)
#include "tst_scantruth.moc"
