// SPDX-License-Identifier: GPL-3.0-or-later
// The strip at a glance: every item's full current text is its accessible
// name and tooltip, the counters are never shortened even with every item
// active in either language, the address check's expected silence is no
// failure, the traffic monitor shows a log started on the command line, and
// a port that did not open shows its real reason whole.
#include "brokenports.h"
#include "commands/addresscheck.h"
#include "control.h"
#include "core/exchangestats.h"
#include "core/frames.h"
#include "hexbytes.h"
#include "livewindow.h"
#include "mqtt/settings.h"
#include "ptypair.h"
#include "ui/language.h"
#include "ui/mqttcontrol.h"
#include "ui/strip.h"
#include "ui/trafficmodel.h"
#include "ui/trafficwindow.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

using commands::StripItem;
using commands::StripTone;

namespace {

constexpr int kWaitMs = 5000;

QToolButton* stripButton(ui::FrmMain& w, const QString& text) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

const StripItem kItems[] = {StripItem::Counters,  StripItem::Verdict, StripItem::Port,
                            StripItem::Recording, StripItem::Mqtt,    StripItem::Address};

} // namespace

class TestStripGlance : public QObject {
    Q_OBJECT

private slots:
    // Every item active at once with the longest texts a session meets:
    // five-digit counts of four kinds, a long recording file, MQTT backing
    // off with a queue and a reason, a failed address check. At the
    // window's width the counters show whole; the others show whole or
    // compact, side by side within the strip; each reads out its full text.
    void fullLoadAtTheWindowsWidth_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("zh") << false;
        QTest::newRow("en") << true;
    }
    void fullLoadAtTheWindowsWidth() {
        QFETCH(bool, english);
        std::unique_ptr<QTranslator> translation;
        if (english) {
            translation = ui::loadTranslation(ui::Language::English);
            QVERIFY(translation);
            QCoreApplication::installTranslator(translation.get());
        }
        WindowFixture f;
        f.startWith(1, 9600);
        ui::FrmMain& w = *f.w;
        ui::Workbench& bench = *w.workbench();
        // Every button of the program's strip.
        ui::addTrendWindow(bench);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        core::ExchangeStats stats;
        for (int i = 0; i < 12345; ++i) {
            stats.add(1, core::Verdict::Ok, 9.4 + (i % 7) * 0.1);
            stats.add(1, core::Verdict::Timeout, std::nullopt);
        }
        for (int i = 0; i < 10234; ++i) {
            stats.add(1, core::Verdict::Crc, 9.9);
            stats.add(2, core::Verdict::Address, 10.4);
        }
        const QString counters = stats.stripSummary(&QCoreApplication::translate);
        bench.status.set(StripItem::Counters, counters);
        bench.status.set(StripItem::Verdict, commands::expectedSilenceText());

        // Recording and publishing to a broker that is not there: the
        // readings are rows of the file and wait in the queue.
        const QString csv = f.dir.filePath("sensortool-2026-12-31-235959-line3-commissioning.csv");
        QVERIFY(bench.startRecording(csv));
        ui::MqttPreferences prefs = bench.mqtt->preferences();
        prefs.enabled = true;
        prefs.publisher.url = QStringLiteral("mqtt://127.0.0.1:1");
        prefs.publisher.queueLimit = 20000;
        QCOMPARE(bench.mqtt->apply(prefs), QString());
        QTRY_COMPARE_WITH_TIMEOUT(bench.mqtt->publisher.state(), mqtt::State::Waiting, kWaitMs);
        core::Reading reading;
        reading.time = QDateTime::currentDateTime();
        reading.address = 1;
        reading.values = {"4660", "-10.50", "60", "0.02"};
        reading.registers = {4660, 0xFF97, 60, 2};
        for (int i = 0; i < 12345; ++i)
            emit bench.monitor.reading(reading, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(bench.mqtt->publisher.queuedCount(), 12345, kWaitMs);

        commands::AddressCheck check;
        check.from = 1;
        check.to = 35;
        check.atNew.status = commands::ExchangeStatus::Done;
        check.atNew.result.judgement = core::Judgement{core::Verdict::Ok};
        commands::ExchangeOutcome old;
        old.status = commands::ExchangeStatus::Done;
        old.result.judgement = core::Judgement{core::Verdict::Ok};
        check.atOld = old;
        emit bench.addressVerifier.started(1, 35);
        emit bench.addressVerifier.checked(check);
        QVERIFY(!bench.lineHeld());
        bench.status.publish();

        ui::StripLabel* count = w.strip()->label(StripItem::Counters);
        QTRY_VERIFY_WITH_TIMEOUT(w.strip()->label(StripItem::Mqtt)->text().contains("12345"),
                                 kWaitMs);
        QCOMPARE(count->accessibleName(), counters);
        QCOMPARE(count->shownText(), counters);
        QCOMPARE(count->toolTip(), counters);
        QVERIFY(counters.contains("12345") && counters.contains("10234"));
        QCOMPARE(w.strip()->label(StripItem::Verdict)->accessibleName(),
                 commands::expectedSilenceText());

        const QString recording = w.strip()->label(StripItem::Recording)->accessibleName();
        QVERIFY2(recording.contains(QFileInfo(csv).fileName()) && recording.contains("12345"),
                 qPrintable(recording));
        QVERIFY(w.strip()->label(StripItem::Recording)->shownText().contains("12345"));
        const QString mqttText = w.strip()->label(StripItem::Mqtt)->accessibleName();
        QVERIFY2(mqttText.contains(bench.mqtt->publisher.reason()) && mqttText.contains("12345"),
                 qPrintable(mqttText));
        QVERIFY(!bench.mqtt->publisher.reason().isEmpty());
        QVERIFY(w.strip()->label(StripItem::Mqtt)->shownText().contains("12345"));
        QCOMPARE(w.strip()->label(StripItem::Address)->accessibleName(),
                 commands::addressCheckText(check));
        QVERIFY(w.strip()->label(StripItem::Address)->shownText().contains("35"));
        QVERIFY(w.strip()->label(StripItem::Port)->accessibleName().contains("COM1"));

        // Side by side on their lines in the order of the items, each as
        // wide as what it shows, the second line's before the buttons.
        QTRY_VERIFY(count->width() >= count->sizeHint().width());
        int buttons = w.strip()->width();
        for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
            buttons = std::min(buttons, b->x());
        QMap<int, int> rightOfLine; // by the labels' top
        for (StripItem item : kItems) {
            ui::StripLabel* l = w.strip()->label(item);
            QVERIFY2(l->isVisible(), qPrintable(l->objectName()));
            QCOMPARE(l->accessibleName(), l->text());
            QCOMPARE(l->toolTip(), l->text());
            QVERIFY2(l->x() > rightOfLine.value(l->y(), 0), qPrintable(l->objectName()));
            rightOfLine[l->y()] = l->geometry().right();
            if (item != StripItem::Verdict)
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->objectName()));
            QVERIFY(l->geometry().bottom() < ui::Strip::kHeight);
        }
        QCOMPARE(rightOfLine.size(), 2);
        QVERIFY2(rightOfLine.first() < w.strip()->width(),
                 qPrintable(QString::number(rightOfLine.first())));
        QVERIFY2(rightOfLine.last() < buttons, qPrintable(QString::number(rightOfLine.last())));
        bench.stopRecording();
        if (translation)
            QCoreApplication::removeTranslator(translation.get());
    }

    // The counters' tooltip and accessible name follow every change, not
    // only the changes of what is painted.
    void tooltipIsCurrentAfterManyFailures() {
        WindowFixture f;
        f.startWith(1, 9600);
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        ui::StripLabel* count = f.w->strip()->label(StripItem::Counters);
        const QByteArray badCrc = hexBytes("01 03 08 12 44 09 E2 13 88 00 73 00 00");
        for (int i = 1; i <= 300; ++i) {
            control<QPushButton>(*f.w, "comDoOnce")->click();
            f.comm.deliver(badCrc);
            QTRY_COMPARE_WITH_TIMEOUT(f.w->workbench()->monitor.stats().total().requests, qint64(i),
                                      kWaitMs);
            if (i == 14)
                QTRY_VERIFY_WITH_TIMEOUT(count->toolTip().contains("校验错 14"), kWaitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(count->text().startsWith("应答 0 · 校验错 300 · 往返 "), kWaitMs);
        QCOMPARE(count->toolTip(), count->text());
        QCOMPARE(count->accessibleName(), count->text());
        QCOMPARE(count->shownText(), count->text());
    }

    // A verified change on sensorsim: the reads at the old address that get
    // nothing are the check's expected silence, neither a failure in the
    // strip or the counters nor a red row in the monitor.
    void addressChecksSilenceIsNoFailure() {
        LiveWindow live;
        QString why;
        QVERIFY2(live.start(kPinnedSensor, &why), qPrintable(why));
        ui::FrmMain& w = *live.w;
        ui::Workbench& bench = *w.workbench();
        bench.setResponseTimeoutMs(150);
        control<QLineEdit>(w, "txtSetID", 0)->setText("1");
        control<QLineEdit>(w, "txtSetID", 1)->setText("5");
        control<QPushButton>(w, "cmdChangeID")->click();
        ui::StripLabel* address = w.strip()->label(StripItem::Address);
        QTRY_COMPARE_WITH_TIMEOUT(address->text(), QString("地址已验证: 5"), 8000);
        QCOMPARE(address->shownText(), address->text());
        QTRY_COMPARE_WITH_TIMEOUT(w.strip()->label(StripItem::Verdict)->text(),
                                  QString("旧地址无应答 (预期)"), kWaitMs);
        QCOMPARE(bench.status.tone(StripItem::Verdict), StripTone::Normal);
        const core::ExchangeStats::Totals t = bench.monitor.stats().total();
        QCOMPARE(t.requests, t.count(core::Verdict::Ok));
        QVERIFY(!w.strip()->label(StripItem::Counters)->text().contains("超时"));

        bench.traffic.flush();
        ui::TrafficModel& model = bench.traffic;
        int silent = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const commands::TrafficEvent& e = model.eventAt(row);
            if (!e.expectedSilence)
                continue;
            ++silent;
            QCOMPARE(e.verdict, std::optional(core::Verdict::Timeout));
            QVERIFY(!ui::TrafficModel::isFailure(e));
            const QModelIndex verdict = model.index(row, int(ui::TrafficModel::Column::Verdict));
            QCOMPARE(verdict.data().toString(), QString("旧地址无应答 (预期)"));
            QVERIFY(!verdict.data(Qt::ForegroundRole).isValid());
            QVERIFY(!verdict.data(Qt::BackgroundRole).isValid());
        }
        QVERIFY(silent >= 1);
        model.setFailuresOnly(true);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(live.messages.boxes.isEmpty());
    }

    // sensortool --traffic-log FILE, then the monitor: no question, and the
    // switch is on and names the file.
    void monitorShowsATrafficLogStartedBefore() {
        WindowFixture f;
        f.startWith(1, 9600);
        ui::Workbench& bench = *f.w->workbench();
        int asked = 0;
        bench.desk.askSaveFileName = [&](const QString&, const QString&, const QString&) {
            ++asked;
            return QString();
        };
        const QString path = f.dir.filePath("traffic.log");
        QVERIFY(bench.startTrafficLog(path));
        stripButton(*f.w, "通信监视")->click();
        auto* monitor = qobject_cast<ui::TrafficWindow*>(bench.window("通信监视"));
        QVERIFY(monitor);
        QCOMPARE(asked, 0);
        QVERIFY(f.messages.boxes.isEmpty());
        QVERIFY(bench.trafficLog.isOpen());
        QVERIFY(monitor->logButton()->isChecked());
        QVERIFY2(monitor->logButton()->toolTip().contains(path),
                 qPrintable(monitor->logButton()->toolTip()));
        // Off from the switch, then on from the command line's path again.
        monitor->logButton()->click();
        QVERIFY(!bench.trafficLog.isOpen());
        QVERIFY(!monitor->logButton()->toolTip().contains(path));
        QVERIFY(bench.startTrafficLog(path));
        QVERIFY(monitor->logButton()->isChecked());
        QVERIFY(monitor->logButton()->toolTip().contains(path));
        QCOMPARE(asked, 0);
    }

    // The specified box after a port that does not open stays as it is; the
    // strip then shows the real reason whole, for a COM number without an
    // entry in ports/ and for a link to an adapter that is unplugged.
    void portReasonAfterTheBox_data() {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no entry") << false << "COM7 没有对应的串口设备 (ports/ 文件夹中没有此项)";
        QTest::newRow("unplugged adapter") << true << "设备不存在";
    }
    void portReasonAfterTheBox() {
        QFETCH(bool, dangling);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("ports"));
        if (dangling)
            QVERIFY(QFile::link(dir.filePath("no-such-ttyUSB7"), dir.filePath("ports/COM7")));
        QFile set(dir.filePath("comm.set"));
        QVERIFY(set.open(QIODevice::WriteOnly));
        set.write("7,9600\r\n");
        set.close();
        serial::CommControl comm{serial::PortMap(dir.path())};
        RecordingMessages messages;
        ui::FrmMain w(comm, messages, dir.path(), dir.path());
        w.show();
        w.load();
        // Start-up is silent about the port; a query tells with the box.
        QVERIFY(messages.boxes.isEmpty());
        control<QPushButton>(w, "comDoOnce")->click();
        QCOMPARE(messages.boxes.size(), 1);
        QCOMPARE(messages.boxes[0].text, QString("打开串口出错，请确定串口是否已被占用"));
        ui::StripLabel* port = w.strip()->label(StripItem::Port);
        QTRY_VERIFY_WITH_TIMEOUT(port->text().contains(comm.lastError()), kWaitMs);
        QVERIFY2(port->text().contains(reason), qPrintable(port->text()));
        QVERIFY(port->isVisible());
        QCOMPARE(port->shownText(), port->text());
        QCOMPARE(port->accessibleName(), port->text());
        QCOMPARE(w.workbench()->status.tone(StripItem::Port), StripTone::Fault);
        QTRY_VERIFY(port->width() >= port->sizeHint().width());
        QVERIFY(port->geometry().right() < w.strip()->width());
    }

    // A "ports" that is no folder to read stands for no device: the window
    // does not open the system's first port (a pty here) for comm.set's COM1,
    // and the strip and the port's tip say why.
    void brokenPortsOpensNothing_data() { addBrokenPortsRows(); }
    void brokenPortsOpensNothing() {
        QFETCH(BrokenPorts, ports);
        QTemporaryDir dir;
        MAKE_BROKEN_PORTS(dir.path(), ports);
        QFile set(dir.filePath("comm.set"));
        QVERIFY(set.open(QIODevice::WriteOnly));
        set.write("1,9600\r\n");
        set.close();
        PtyPair system;
        QVERIFY(system.isValid());
        const serial::PortMap map(dir.path(),
                                  [&system] { return QStringList{system.slavePath()}; });
        serial::CommControl comm{map};
        RecordingMessages messages;
        ui::FrmMain w(comm, messages, dir.path(), dir.path(), &map);
        w.show();
        w.load();
        QVERIFY(!comm.portOpen());
        const QString why = dir.filePath("ports") + " 不是可读的文件夹（";
        QVERIFY2(comm.lastError().contains(why), qPrintable(comm.lastError()));
        ui::StripLabel* port = w.strip()->label(StripItem::Port);
        QTRY_VERIFY_WITH_TIMEOUT(port->text().contains(why), kWaitMs);
        QCOMPARE(w.workbench()->status.tone(StripItem::Port), StripTone::Fault);
        auto* combo = control<QComboBox>(w, "Combo1");
        QVERIFY2(combo->itemData(0, Qt::ToolTipRole).toString().contains(why),
                 qPrintable(combo->itemData(0, Qt::ToolTipRole).toString()));
        // A query finds the port closed rather than opening another.
        control<QPushButton>(w, "comDoOnce")->click();
        QVERIFY(!comm.portOpen());
    }
};

QTEST_MAIN(TestStripGlance)
#include "tst_stripglance.moc"
