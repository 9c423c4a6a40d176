// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic monitor's station filter, and its "监听上传" switch: uploads
// written on the far end of a pseudo-terminal, or sent by sensorsim in
// communication mode 2, judged frame by frame in the monitor and taken as
// readings by the recording and the trend; nothing written on the line.
#include "control.h"
#include "filelines.h"
#include "hexbytes.h"
#include "livewindow.h"
#include "mqttbroker.h"
#include "ptypair.h"
#include "recordingmessages.h"
#include "serial/commcontrol.h"
#include "ui/frmmain.h"
#include "ui/mqttcontrol.h"
#include "ui/mqttdialog.h"
#include "ui/trafficwindow.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using commands::TrafficEvent;
using core::Direction;
using core::Verdict;

namespace {

constexpr int kWaitMs = 5000;

// Uploads of stations 1 and 7: 812 lx, 25.34 ℃, 50 %RH.
const QByteArray kUpload1 = withCrc("01 03 06 03 2C 09 E6 13 88");
const QByteArray kUpload7 = withCrc("07 03 06 03 2C 09 E6 13 88");

QByteArray badCrc(QByteArray frame) {
    frame[frame.size() - 1] = char(frame.back() ^ 0x01);
    return frame;
}

const QDateTime kStart(QDate(2026, 12, 31), QTime(9, 15, 2));

// Frame n of a run, its time n ms after the start, so that a row tells which it is.
TrafficEvent frame(int n, Direction d, const QByteArray& bytes, std::optional<Verdict> v) {
    return {kStart.addMSecs(n), d, bytes, v, 0, std::nullopt, false};
}

QStringList column(const ui::TrafficModel& m, ui::TrafficModel::Column c) {
    QStringList texts;
    for (int row = 0; row < m.rowCount(); ++row)
        texts << m.index(row, int(c)).data().toString();
    return texts;
}

// Presses the strip button `text` and gives the window it opened.
QWidget* openWindow(ui::FrmMain& w, const QString& text) {
    for (auto* b : w.strip()->findChildren<QAbstractButton*>())
        if (b->text() == text)
            b->click();
    return w.workbench()->window(text);
}

ui::TrafficWindow* openMonitor(ui::FrmMain& w) {
    return qobject_cast<ui::TrafficWindow*>(openWindow(w, "通信监视"));
}

// The window on a pseudo-terminal whose far end the test plays, with its
// traffic monitor and trend open.
struct PtyWindow {
    PtyPair pty;
    QTemporaryDir dir;
    std::unique_ptr<serial::CommControl> comm;
    RecordingMessages messages;
    std::unique_ptr<ui::FrmMain> w;
    ui::TrafficWindow* monitor = nullptr;
    ui::TrendWindow* trend = nullptr;

    bool start(QString* why) {
        QFile settings(dir.filePath("comm.set"));
        if (!pty.isValid() || !QDir(dir.path()).mkpath("ports") ||
            !QFile::link(pty.slavePath(), dir.filePath("ports/COM1")) ||
            !settings.open(QIODevice::WriteOnly) || settings.write("1,9600\r\n") != 8) {
            *why = QStringLiteral("no pseudo-terminal or program folder");
            return false;
        }
        settings.close();
        comm = std::make_unique<serial::CommControl>(serial::PortMap(dir.path()));
        w = std::make_unique<ui::FrmMain>(*comm, messages, dir.path(), dir.path());
        w->load();
        *why = comm->lastError();
        if (!comm->portOpen())
            return false;
        ui::addTrendWindow(bench());
        monitor = openMonitor(*w);
        trend = qobject_cast<ui::TrendWindow*>(openWindow(*w, "趋势"));
        *why = QStringLiteral("the monitor or the trend did not open");
        return monitor && trend;
    }
    ui::Workbench& bench() { return *w->workbench(); }
    ~PtyWindow() {
        w.reset();
        comm.reset();
    }
};

// Chooses a station in the monitor's filter as the operator does.
bool chooseStation(ui::TrafficWindow& monitor, int address) {
    QComboBox* box = monitor.stationFilter();
    const int index = box->findData(address);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

} // namespace

class TestListenWindow : public QObject {
    Q_OBJECT
private slots:
    // A station's frames: its requests, the replies and timeouts that
    // follow them, its uploads. The address query shows with every station.
    void stationFilter_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<bool>("failuresOnly");
        QTest::addColumn<QList<int>>("rows"); // of the frames below
        QTest::addRow("all") << 0 << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::addRow("station 1, with the reply from 2 it got")
            << 1 << false << QList<int>{0, 1, 6, 7};
        QTest::addRow("station 7, its timeout") << 7 << false << QList<int>{2, 3};
        QTest::addRow("station 12, its upload") << 12 << false << QList<int>{8};
        QTest::addRow("station 2 was never asked") << 2 << false << QList<int>{};
        QTest::addRow("station 1, failures") << 1 << true << QList<int>{6, 7};
        QTest::addRow("every failure") << 0 << true << QList<int>{2, 3, 6, 7, 9};
    }
    void stationFilter() {
        QFETCH(int, station);
        QFETCH(bool, failuresOnly);
        QFETCH(QList<int>, rows);
        const QList<TrafficEvent> frames = {
            frame(0, Direction::Tx, withCrc("01 03 00 00 00 04"), std::nullopt),
            frame(1, Direction::Rx, withCrc("01 03 08 12 44 09 E2 13 88 00 73"), Verdict::Ok),
            frame(2, Direction::Tx, withCrc("07 03 00 00 00 04"), std::nullopt),
            frame(3, Direction::None, {}, Verdict::Timeout),
            frame(4, Direction::Tx, hexBytes("FA 25 02 00 00 01 99 FE"), std::nullopt),
            frame(5, Direction::Rx, withCrc("FA 25 01 07"), Verdict::Ok),
            frame(6, Direction::Tx, withCrc("01 03 00 00 00 04"), std::nullopt),
            frame(7, Direction::Rx, withCrc("02 03 08 12 44 09 E2 13 88 00 73"), Verdict::Address),
            frame(8, Direction::Rx, withCrc("0C 03 06 03 2C 09 E6 13 88"), Verdict::Ok),
            frame(9, Direction::Rx, hexBytes("55 AA"), Verdict::Unsolicited),
        };
        for (bool before : {true, false}) {
            // The filter set before the frames come in, or after.
            ui::TrafficModel model;
            if (before) {
                model.setStation(station);
                model.setFailuresOnly(failuresOnly);
            }
            for (const TrafficEvent& e : frames)
                model.append(e);
            model.flush();
            if (!before) {
                model.setStation(station);
                model.setFailuresOnly(failuresOnly);
            }
            QList<int> shown;
            for (int row = 0; row < model.rowCount(); ++row)
                shown << int(kStart.msecsTo(model.eventAt(row).time));
            QCOMPARE(shown, rows);
            // Asked, or heard from in a good frame: not 2, nor FA, nor 55.
            QCOMPARE(model.stations(), QList<int>({1, 7, 12}));
            model.setStation(0);
            model.setFailuresOnly(false);
            QCOMPARE(model.rowCount(), frames.size());
        }
    }

    // Bytes with no request outstanding, written on the far end as one
    // block: while listening, each frame is judged as an upload in its own
    // row, and each good one is a reading, recorded and drawn; off, the
    // block is one row and no reading. The line carries nothing from the tool.
    void listensToScriptedUploads_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QStringList>("verdicts"); // of the rows
        QTest::addColumn<QList<int>>("readings");  // the stations of the rows recorded
        QTest::addRow("good") << kUpload1 << true << QStringList{"正常"} << QList<int>{1};
        QTest::addRow("bad crc") << badCrc(kUpload1) << true << QStringList{"校验错"}
                                 << QList<int>{};
        QTest::addRow("short") << kUpload1.first(8) << true << QStringList{"短帧"} << QList<int>{};
        QTest::addRow("two stations back to back")
            << kUpload1 + kUpload7 << true << QStringList{"正常", "正常"} << QList<int>{1, 7};
        QTest::addRow("good, then a bad crc") << kUpload7 + badCrc(kUpload1) << true
                                              << QStringList{"正常", "校验错"} << QList<int>{7};
        QTest::addRow("noise behind an upload")
            << kUpload1 + hexBytes("00 55") << true << QStringList{"正常", "短帧"} << QList<int>{1};
        QTest::addRow("a read reply is no upload") << withCrc("01 03 08 12 44 09 E2 13 88 00 73")
                                                   << true << QStringList{"超长"} << QList<int>{};
        QTest::addRow("not listening") << kUpload1 << false << QStringList{"正常"} << QList<int>{};
        QTest::addRow("not listening, two uploads")
            << kUpload1 + kUpload7 << false << QStringList{"未请求"} << QList<int>{};
    }
    void listensToScriptedUploads() {
        QFETCH(QByteArray, block);
        QFETCH(bool, listening);
        QFETCH(QStringList, verdicts);
        QFETCH(QList<int>, readings);
        PtyWindow f;
        QString why;
        QVERIFY2(f.start(&why), qPrintable(why));
        ui::Workbench& bench = f.bench();
        QPushButton* listen = f.monitor->listenButton();
        QVERIFY(!listen->isChecked());
        if (listening)
            listen->click();
        QCOMPARE(bench.monitor.isListening(), listening);
        const QString csv = f.dir.filePath("run.csv");
        QVERIFY(bench.startRecording(csv));

        f.pty.write(block);
        QTRY_COMPARE_WITH_TIMEOUT((bench.traffic.flush(), bench.traffic.rowCount()),
                                  int(verdicts.size()), kWaitMs);
        QCOMPARE(column(bench.traffic, ui::TrafficModel::Column::Verdict), verdicts);
        QCOMPARE(column(bench.traffic, ui::TrafficModel::Column::Direction),
                 QStringList(verdicts.size(), "收"));
        QStringList bytes = column(bench.traffic, ui::TrafficModel::Column::Bytes);
        QCOMPARE(bytes.join(u' '), QString::fromLatin1(block.toHex(' ').toUpper()));

        // The readings went out with the rows: to the recording, a row each...
        QCOMPARE(bench.recorder.rows(), int(readings.size()));
        bench.stopRecording();
        const QList<QByteArray> lines = fileLines(csv);
        QCOMPARE(lines.size(), 1 + readings.size());
        for (int k = 0; k < readings.size(); ++k)
            QCOMPARE(lines[k + 1].chopped(1).split(',').mid(1),
                     QByteArrayList({QByteArray::number(readings[k]), "812", "25.34", "50", "",
                                     "ok", "", "812 2534 5000"}));
        // ...and to the trend, a line each station.
        QList<int> stations = readings;
        std::sort(stations.begin(), stations.end());
        QCOMPARE(f.trend->stations().addresses(), stations);
        // Nothing was written on the line, nothing was counted as a request.
        QCOMPARE(f.pty.read(1, 0), QByteArray());
        QCOMPARE(bench.monitor.stats().total().requests, qint64(0));
    }

    // With one station chosen in the filter, only its uploads are readings;
    // the others' still arrive as rows, seen again with every station.
    void listensToTheChosenStationOnly() {
        PtyWindow f;
        QString why;
        QVERIFY2(f.start(&why), qPrintable(why));
        ui::Workbench& bench = f.bench();
        QVERIFY(bench.startRecording(f.dir.filePath("run.csv")));
        f.monitor->listenButton()->click();

        f.pty.write(kUpload1);
        QTRY_COMPARE_WITH_TIMEOUT(bench.recorder.rows(), 1, kWaitMs);
        f.pty.write(kUpload7);
        QTRY_COMPARE_WITH_TIMEOUT(bench.recorder.rows(), 2, kWaitMs);
        QVERIFY(chooseStation(*f.monitor, 7));
        QCOMPARE(bench.monitor.uploadStation(), 7);

        // Station 1 first: had it been taken, it would be recorded before 7.
        f.pty.write(kUpload1 + kUpload7);
        QTRY_COMPARE_WITH_TIMEOUT(bench.recorder.rows(), 3, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT((bench.traffic.flush(), bench.traffic.rowCount()), 2, kWaitMs);
        QCOMPARE(column(bench.traffic, ui::TrafficModel::Column::Bytes),
                 QStringList(2, QString::fromLatin1(kUpload7.toHex(' ').toUpper())));
        bench.stopRecording();
        const QList<QByteArray> lines = fileLines(f.dir.filePath("run.csv"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[3].split(',').value(1), QByteArray("7"));

        QVERIFY(chooseStation(*f.monitor, 0));
        QCOMPARE(bench.monitor.uploadStation(), 0);
        QCOMPARE((bench.traffic.flush(), bench.traffic.rowCount()), 4);
        QCOMPARE(column(bench.traffic, ui::TrafficModel::Column::Verdict), QStringList(4, "正常"));
        QCOMPARE(f.trend->stations().addresses(), QList<int>({1, 7}));
        QCOMPARE(f.pty.read(1, 0), QByteArray());
    }

    // The uploads heard go to the broker under each station's address.
    void uploadsArePublished() {
        QTemporaryDir brokerDir;
        MqttBroker broker(brokerDir.path());
        QVERIFY(broker.start());
        PtyWindow f;
        QString why;
        QVERIFY2(f.start(&why), qPrintable(why));
        ui::Workbench& bench = f.bench();
        auto* dialog = qobject_cast<ui::MqttDialog*>(openWindow(*f.w, "MQTT"));
        QVERIFY(dialog);
        dialog->urlEdit()->setText(broker.url());
        dialog->prefixEdit()->setText("site/b");
        dialog->clientIdEdit()->setText("tst-listenwindow");
        dialog->enableBox()->setChecked(true);
        dialog->okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(bench.mqtt->publisher.state(), mqtt::State::Connected, kWaitMs);
        MqttSubscriber sub(broker.port(), "site/b/#");
        QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kWaitMs);

        f.monitor->listenButton()->click();
        f.pty.write(kUpload1 + badCrc(kUpload7));
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloads("site/b/1/illuminance"), QList<QByteArray>{"812"},
                                  kWaitMs);
        QCOMPARE(sub.payloads("site/b/1/temperature"), QList<QByteArray>{"25.34"});
        QCOMPARE(sub.payloads("site/b/1/humidity"), QList<QByteArray>{"50"});
        // 7's next upload reads 100 lx: a published bad frame would show as 812 before it.
        f.pty.write(withCrc("07 03 06 00 64 09 E6 13 88"));
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloads("site/b/7/illuminance"), QList<QByteArray>{"100"},
                                  kWaitMs);
        QCOMPARE(f.pty.read(1, 0), QByteArray());
    }

    // Listening, the window's own timed poll goes on as without it: the
    // replies are exchanges, judged and shown in the value boxes, each a
    // reading of the poll, none taken for an upload.
    void listeningLeavesThePollAlone() {
        LiveWindow live;
        QString why;
        QVERIFY2(live.start(kPinnedSensor, &why), qPrintable(why));
        ui::Workbench& bench = *live.w->workbench();
        ui::TrafficWindow* monitor = openMonitor(*live.w);
        QVERIFY(monitor);
        monitor->listenButton()->click();
        QVERIFY(bench.monitor.isListening());
        int polled = 0;
        int uploads = 0;
        connect(&bench.monitor, &commands::Monitor::reading, this, [&] { ++polled; });
        connect(&bench, &ui::Workbench::stationReading, this, [&] { ++uploads; });
        QVERIFY(bench.startRecording(live.dir.filePath("poll.csv")));

        control<QLineEdit>(*live.w, "txtTimerSet")->setText("250");
        control<QPushButton>(*live.w, "cmdOneM")->click();
        QTRY_VERIFY_WITH_TIMEOUT(polled >= 3, kWaitMs);
        control<QPushButton>(*live.w, "cmdStopOnce")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!bench.monitor.engine().exchangeOpen(), kWaitMs);
        bench.stopRecording();

        QCOMPARE(live.values(), kPinnedValues);
        QCOMPARE(uploads, 0);
        QCOMPARE(bench.recorder.rows(), polled);
        const core::ExchangeStats::Totals total = bench.monitor.stats().total();
        QCOMPARE(total.requests, std::int64_t(polled));
        QCOMPARE(total.count(Verdict::Ok), std::int64_t(polled));
        bench.traffic.flush();
        const QStringList directions = column(bench.traffic, ui::TrafficModel::Column::Direction);
        QCOMPARE(directions.count("发"), polled);
        QCOMPARE(directions.count("收"), polled);
        QCOMPARE(column(bench.traffic, ui::TrafficModel::Column::Verdict).count("正常"), polled);
    }

    // sensorsim in mode 2 uploads every second without being asked: the
    // switch turns its uploads into recorded readings, and off again into
    // rows alone; the switch in the window and the monitor agree.
    void listensToSensorsimInMode2() {
        LiveWindow live;
        QString why;
        QVERIFY2(live.start(kPinnedSensor + QStringList{"--mode", "2", "--interval", "1"}, &why),
                 qPrintable(why));
        ui::Workbench& bench = *live.w->workbench();
        ui::TrafficWindow* monitor = openMonitor(*live.w);
        QVERIFY(monitor);
        const QString csv = live.dir.filePath("uploads.csv");
        QVERIFY(bench.startRecording(csv));
        monitor->listenButton()->click();
        QVERIFY(bench.monitor.isListening());
        QTRY_VERIFY_WITH_TIMEOUT(bench.recorder.rows() >= 2, 3 * kWaitMs);

        bench.monitor.setListening(false);
        QVERIFY(!monitor->listenButton()->isChecked());
        const int rows = bench.recorder.rows();
        const int frames = (bench.traffic.flush(), bench.traffic.rowCount());
        // The next upload shows as a row and gives no reading.
        QTRY_VERIFY_WITH_TIMEOUT((bench.traffic.flush(), bench.traffic.rowCount()) > frames,
                                 3 * kWaitMs);
        QCOMPARE(bench.recorder.rows(), rows);
        bench.stopRecording();

        const QList<QByteArray> lines = fileLines(csv);
        QCOMPARE(lines.size(), 1 + rows);
        for (const QByteArray& line : lines.mid(1)) {
            const QByteArrayList fields = line.split(',');
            QCOMPARE(fields.mid(1, 7), QByteArrayList({"1", "4660", "-10.50", "60", "", "ok", ""}));
        }
        // Every row an upload received; none sent.
        QCOMPARE(bench.monitor.stats().total().requests, qint64(0));
        QVERIFY(!column(bench.traffic, ui::TrafficModel::Column::Direction).contains("发"));
        // The station filter offers the station that uploaded.
        QCOMPARE(monitor->stationFilter()->count(), 2);
        QCOMPARE(monitor->stationFilter()->itemText(1), "地址 1");
    }
};

QTEST_MAIN(TestListenWindow)
#include "tst_listenwindow.moc"
