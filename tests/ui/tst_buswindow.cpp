// SPDX-License-Identifier: GPL-3.0-or-later
// The bus view in the window, on sensorsim playing three stations with faults
// of their own: each row's counts, verdict and colours after a number of
// rounds; the window's own single query answered between the bus view's
// requests and shown as the window alone would show it; the bus readings in
// the recording with their addresses; the station list kept in
// sensortool.ini; and the scan's "加入轮询".
#include "commands/buspoller.h"
#include "commands/busstations.h"
#include "control.h"
#include "livewindow.h"
#include "ui/buswindow.h"
#include "ui/scanwindow.h"
#include "ui/strip.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"

#include <map>
#include <QColor>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kRounds = 4;
const QList<commands::BusStation> kStations = {{1, "roof"}, {7, "pump"}, {12, QString()}};
// Station 1 answers its third read with an exception, 7 never answers, 12
// corrupts the CRC of every reply.
const QStringList kFaultyBus = {"--baud",
                                "9600",
                                "--stations",
                                "1,7,12",
                                "--values",
                                "1=4660,-10.5,60,0.02",
                                "--exception-every",
                                "1=3",
                                "--drop-every",
                                "7=1",
                                "--bad-crc-every",
                                "12=1"};

QToolButton* stripButton(ui::FrmMain& w, const QString& text) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QList<commands::BusStation> stationsInIni(const QString& dir) {
    QSettings ini(dir + "/sensortool.ini", QSettings::IniFormat);
    return commands::readBusStations(ini).stations;
}

struct Live {
    LiveWindow live;
    ui::BusWindow* bus = nullptr;

    bool start(const QStringList& simArgs, QString* why) {
        if (!live.start(simArgs, why))
            return false;
        live.w->show();
        // The silent station costs this much a round.
        live.w->workbench()->setResponseTimeoutMs(150);
        control<QLineEdit>(*live.w, "txtTimerSet")->setText("50");
        return true;
    }
    ui::FrmMain& w() { return *live.w; }
    commands::BusPoller& poller() { return live.w->workbench()->busPoller; }
    ui::BusWindow* openBus() {
        stripButton(w(), "总线轮询")->click();
        bus = qobject_cast<ui::BusWindow*>(w().workbench()->window("总线轮询"));
        return bus;
    }
    QString cell(int row, int column) const {
        return bus->model()->index(row, column).data().toString();
    }
    bool red(int row, int column) const {
        return bus->model()->index(row, column).data(Qt::BackgroundRole).isValid();
    }
    // Polls `rounds` rounds from the window's button; the poll runs below
    // the event loop, so it is stopped from its own signal.
    bool poll(int rounds) {
        QSignalSpy finished(&poller(), &commands::BusPoller::finished);
        const QMetaObject::Connection c = QObject::connect(
            &poller(), &commands::BusPoller::roundFinished, bus, [this, rounds](int r) {
                if (r == rounds)
                    bus->stopButton()->click();
            });
        bus->startButton()->click();
        const bool ended = finished.wait(kWaitMs) || finished.size() == 1;
        QObject::disconnect(c);
        return ended && poller().roundsDone() == rounds;
    }
};

} // namespace

class TestBusWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<Live> m_faulty;

private slots:
    void initTestCase() {
        m_faulty = std::make_unique<Live>();
        QString why;
        QVERIFY2(m_faulty->start(kFaultyBus, &why), qPrintable(why));
        QVERIFY(m_faulty->openBus());
        QVERIFY(m_faulty->w().workbench()->busStations.set(kStations));
        QCOMPARE(m_faulty->bus->model()->rowCount(), 3);
        QVERIFY(m_faulty->poll(kRounds));
        // Three reads of four registers at 9600 baud hold the line 77 ms.
        const QString interval = m_faulty->bus->intervalLabel()->text();
        QVERIFY2(interval.contains("每轮间隔 77 ms") && interval.contains("长于定时时长 50 ms"),
                 qPrintable(interval));
        QVERIFY(m_faulty->bus->stateLabel()->text().contains(QString("完成 %1 轮").arg(kRounds)));
    }
    void cleanupTestCase() { m_faulty.reset(); }

    // Each row's counts are exact, the last verdict in words, and every
    // failure red.
    void rowsAfterRounds_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("counts"); // ok, timeout, crc, exception, other
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("verdictRed");
        QTest::addColumn<QString>("illuminance");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<bool>("answered");
        QTest::newRow("1: an exception among good replies")
            << 0 << "roof" << QStringList{"3", "0", "0", "1", "0"} << "正常" << false << "4660 LX"
            << "-10.50 ℃" << true;
        QTest::newRow("7: silent")
            << 1 << "pump" << QStringList{"0", "4", "0", "0", "0"} << "超时" << true << "—"
            << "—" << false;
        QTest::newRow("12: bad CRC")
            << 2 << "" << QStringList{"0", "0", "4", "0", "0"} << "校验错" << true << "—"
            << "—" << true;
    }
    void rowsAfterRounds() {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QStringList, counts);
        QFETCH(QString, verdict);
        QFETCH(bool, verdictRed);
        QFETCH(QString, illuminance);
        QFETCH(QString, temperature);
        QFETCH(bool, answered);
        using M = ui::BusTableModel;
        const Live& b = *m_faulty;
        QCOMPARE(b.cell(row, M::Name), name);
        QCOMPARE(b.cell(row, M::Address), QString::number(kStations[row].address));
        const int countColumns[] = {M::OkCount, M::TimeoutCount, M::CrcCount, M::ExceptionCount,
                                    M::OtherCount};
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(b.cell(row, countColumns[k]), counts[k]);
            // A failure count above 0 is red; the good replies never are.
            QCOMPARE(b.red(row, countColumns[k]), k > 0 && counts[k] != "0");
        }
        QCOMPARE(b.cell(row, M::Verdict), verdict);
        QCOMPARE(b.red(row, M::Verdict), verdictRed);
        // The first two channel columns: illuminance, temperature.
        QCOMPARE(b.cell(row, M::FirstChannel), illuminance);
        QCOMPARE(b.cell(row, M::FirstChannel + 1), temperature);
        // Round trips and the last answer wherever bytes came back.
        QCOMPARE(b.cell(row, M::RttMedian) != "—", answered);
        QCOMPARE(b.cell(row, M::RttP95) != "—", answered);
        QCOMPARE(b.cell(row, M::LastAnswer).endsWith("秒前"), answered);
    }

    // The CSV holds what the rows show, in the command line's words.
    void csvOfTheTable() {
        const QList<QByteArray> lines = m_faulty->bus->model()->csv().split('\n');
        QCOMPARE(lines.size(), 5); // header, three rows, the empty rest after the last CR LF
        QVERIFY(lines[1].startsWith("roof,1,4660,-10.50,60,0.02,ok,3,0,0,1,0,"));
        QVERIFY(lines[2].startsWith("pump,7,,,,,timeout,0,4,0,0,0,,,"));
        QVERIFY(lines[3].startsWith(",12,,,,,crc,0,0,4,0,0,"));
    }

    // Station 5 behind a gateway that says it did not answer (0B) or cannot
    // be reached (0A): its row names the gateway, counts no exception and is
    // red; station 1's error readings show as such, not as numbers.
    void gatewayAndErrorReadingRows_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("0B") << "0B";
        QTest::newRow("0A") << "0A";
    }
    void gatewayAndErrorReadingRows() {
        QFETCH(QString, code);
        Live b;
        QString why;
        QVERIFY2(b.start({"--baud", "9600", "--stations", "1,5", "--values", "1=812,error,50,error",
                          "--exception-every", "5=1", "--exception-code", code},
                         &why),
                 qPrintable(why));
        QVERIFY(b.openBus());
        QVERIFY(b.w().workbench()->busStations.set({{1, "roof"}, {5, "mast"}}));
        QVERIFY(b.poll(2));
        using M = ui::BusTableModel;
        QCOMPARE(b.cell(1, M::Verdict), "网关：设备无应答 " + code);
        QVERIFY(b.red(1, M::Verdict));
        QCOMPARE(b.cell(1, M::ExceptionCount), "0");
        QCOMPARE(b.cell(1, M::OtherCount), "2");
        QCOMPARE(b.cell(1, M::FirstChannel), "—");
        QCOMPARE(b.cell(1, M::LastAnswer), "—");
        QCOMPARE(b.cell(0, M::Verdict), "正常");
        QCOMPARE(b.cell(0, M::OkCount), "2");
        const QStringList channels = {b.cell(0, M::FirstChannel), b.cell(0, M::FirstChannel + 1),
                                      b.cell(0, M::FirstChannel + 2),
                                      b.cell(0, M::FirstChannel + 3)};
        QCOMPARE(channels, QStringList({"812 LX", "错误读数", "50 %RH", "错误读数"}));
        const QList<QByteArray> csv = b.bus->model()->csv().split('\n');
        QVERIFY2(csv.value(1).startsWith("roof,1,812,,50,,ok,2,0,0,0,0,"),
                 csv.value(1).constData());
        QVERIFY2(csv.value(2).startsWith("mast,5,,,,,gateway " + code.toLatin1() + ",0,0,0,0,2,"),
                 csv.value(2).constData());
    }

    // Cleared, every count starts again from 0 and nothing is red but the
    // last verdicts.
    void clearingCounters() {
        Live& b = *m_faulty;
        b.bus->clearButton()->click();
        for (int row = 0; row < 3; ++row) {
            for (int c = ui::BusTableModel::OkCount; c <= ui::BusTableModel::OtherCount; ++c) {
                QCOMPARE(b.cell(row, c), QString("0"));
                QVERIFY(!b.red(row, c));
            }
        }
        QCOMPARE(b.red(1, ui::BusTableModel::Verdict), true);
    }

    // The operator's 单次 during a bus poll goes out between the bus view's
    // requests, is answered, and leaves the window as the window alone
    // would; the window's readings stay the window's, the stations' are
    // the stations', in the recording as well.
    void windowQueryDuringThePoll() {
        const QStringList healthy = {"--baud", "9600",     "--stations",
                                     "1,7,12", "--values", "7=4660,-10.5,60,0.02"};
        QString why;
        // The window alone: two single queries.
        QStringList alone;
        {
            Live a;
            QVERIFY2(a.start(healthy, &why), qPrintable(why));
            control<QLineEdit>(a.w(), "txtStationID")->setText("7");
            for (int i = 0; i < 2; ++i) {
                QSignalSpy closed(&a.w().workbench()->monitor, &commands::Monitor::exchangeClosed);
                control<QPushButton>(a.w(), "comDoOnce")->click();
                QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
            }
            QTRY_COMPARE_WITH_TIMEOUT(a.live.values(), kPinnedValues, kWaitMs);
            alone = windowState(a.w());
        }
        Live b;
        QVERIFY2(b.start(healthy, &why), qPrintable(why));
        control<QLineEdit>(b.w(), "txtStationID")->setText("7");
        QVERIFY(b.openBus());
        QVERIFY(b.w().workbench()->busStations.set(kStations));
        const QString csvPath = b.live.dir.path() + "/bus.csv";
        QVERIFY(b.w().workbench()->startRecording(csvPath));
        {
            QSignalSpy closed(&b.w().workbench()->monitor, &commands::Monitor::exchangeClosed);
            control<QPushButton>(b.w(), "comDoOnce")->click();
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
        }
        // Who wrote each request on the line, in order.
        QStringList order;
        connect(&static_cast<serial::LineClient&>(b.w().session().MSComm1),
                &serial::LineClient::requestWritten, this, [&] { order << "window"; });
        connect(&b.w().workbench()->busExchanger.comm(), &serial::LineClient::requestWritten, this,
                [&](const QByteArray& bytes) { order << QString::number(quint8(bytes[0])); });
        QList<int> stationReadings;
        QList<int> readings;
        connect(b.w().workbench(), &ui::Workbench::stationReading, this,
                [&](int address, const core::Reading& r) {
                    QCOMPARE(r.address, address);
                    stationReadings << address;
                });
        connect(b.w().workbench(), &ui::Workbench::reading, this,
                [&](const core::Reading& r) { readings << r.address; });
        // The operator presses 单次 while the first station's request is on the line.
        QMetaObject::Connection press;
        press = connect(&b.w().workbench()->busExchanger.comm(),
                        &serial::LineClient::requestWritten, this, [&] {
                            disconnect(press);
                            QTimer::singleShot(0, this, [&] {
                                QVERIFY(b.w().workbench()->monitor.engine().exchangeOpen());
                                QTest::mouseClick(control<QPushButton>(b.w(), "comDoOnce"),
                                                  Qt::LeftButton);
                            });
                        });
        QVERIFY(b.poll(2));
        b.w().workbench()->stopRecording();

        QCOMPARE(order, QStringList({"1", "window", "7", "12", "1", "7", "12"}));
        QCOMPARE(stationReadings, QList<int>({1, 7, 12, 1, 7, 12}));
        QCOMPARE(readings, QList<int>{7});
        for (int row = 0; row < 3; ++row)
            QCOMPARE(b.cell(row, ui::BusTableModel::OkCount), QString("2"));
        QTRY_COMPARE_WITH_TIMEOUT(windowState(b.w()), alone, kWaitMs);

        // Both single queries and every station's reading, each with its address.
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QList<int> recorded;
        const QList<QByteArray> rows = csv.readAll().split('\n');
        for (qsizetype i = 1; i < rows.size(); ++i)
            if (!rows[i].trimmed().isEmpty())
                recorded << rows[i].split(',').at(1).toInt();
        QCOMPARE(recorded, QList<int>({7, 1, 7, 7, 12, 1, 7, 12}));
    }

    // The trend draws each station's readings once: the bus view's as its
    // stations', the window's own query as the window's.
    void trendTakesEachReadingOnce() {
        Live b;
        QString why;
        QVERIFY2(b.start({"--baud", "9600", "--stations", "1,7,12"}, &why), qPrintable(why));
        ui::addTrendWindow(*b.w().workbench());
        stripButton(b.w(), "趋势")->click();
        auto* trend = qobject_cast<ui::TrendWindow*>(b.w().workbench()->window("趋势"));
        QVERIFY(trend);
        control<QLineEdit>(b.w(), "txtStationID")->setText("7");
        {
            QSignalSpy closed(&b.w().workbench()->monitor, &commands::Monitor::exchangeClosed);
            control<QPushButton>(b.w(), "comDoOnce")->click();
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
        }
        QVERIFY(b.openBus());
        QVERIFY(b.w().workbench()->busStations.set(kStations));
        QVERIFY(b.poll(2));
        const record::StationStores& stores = trend->stations();
        std::map<int, qsizetype> points;
        for (int i = 0; i < stores.count(); ++i)
            points[stores.address(i)] = stores.store(i).size();
        QCOMPARE(points, (std::map<int, qsizetype>{{1, 2}, {7, 3}, {12, 2}}));
    }

    // A scan started during the poll holds the line: the bus view says it
    // waits, counts nothing meanwhile, and goes on after the scan.
    void scanPausesThePoll() {
        Live b;
        QString why;
        QVERIFY2(b.start({"--baud", "9600", "--stations", "1,7,12"}, &why), qPrintable(why));
        QVERIFY(b.openBus());
        QVERIFY(b.w().workbench()->busStations.set(kStations));
        stripButton(b.w(), "总线扫描")->click();
        auto* scan = qobject_cast<ui::ScanWindow*>(b.w().workbench()->window("总线扫描"));
        QVERIFY(scan);
        scan->toBox()->setValue(12);
        QStringList stateDuringScan;
        QList<qint64> requestsDuringScan;
        // A request of the poll already on the line as the scan began closes
        // and counts; from the scan's first address on, nothing more does.
        connect(scan->progressBar(), &QProgressBar::valueChanged, this, [&](int done) {
            if (done == 1)
                requestsDuringScan << b.poller().counts(1).requests;
            if (done != 6)
                return;
            stateDuringScan << b.bus->stateLabel()->text();
            requestsDuringScan << b.poller().counts(1).requests;
        });
        connect(&b.poller(), &commands::BusPoller::roundFinished, this, [&](int round) {
            if (round == 1)
                QTimer::singleShot(0, scan->startButton(), &QPushButton::click);
        });
        QVERIFY(b.poll(3));
        QCOMPARE(scan->table()->rowCount(), 3);
        QCOMPARE(stateDuringScan.size(), 1);
        QVERIFY2(stateDuringScan[0].startsWith("轮询暂停"), qPrintable(stateDuringScan[0]));
        QCOMPARE(requestsDuringScan.size(), 2);
        QCOMPARE(requestsDuringScan[1], requestsDuringScan[0]);
        QVERIFY(requestsDuringScan[0] >= 1 && requestsDuringScan[0] <= 2);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(b.cell(row, ui::BusTableModel::OkCount), QString("3"));
            QCOMPARE(b.cell(row, ui::BusTableModel::TimeoutCount), QString("0"));
        }
        QVERIFY(b.bus->stateLabel()->text().contains("完成 3 轮"));
    }

    // The list lives in sensortool.ini: read at start (a bad entry refused
    // and named), changed by the window's buttons and in place, written whole.
    void stationListInTheIni() {
        Live b;
        {
            QFile ini(b.live.dir.path() + "/sensortool.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[busStations]\n"
                      "1\\address=3\n1\\name=tank\n"
                      "2\\address=300\n"
                      "3\\address=3\n"
                      "4\\address=9\n"
                      "size=4\n");
        }
        QString why;
        QVERIFY2(b.start({"--baud", "9600", "--stations", "3,9"}, &why), qPrintable(why));
        QVERIFY(b.openBus());
        QCOMPARE(b.poller().stations(), QList<commands::BusStation>({{3, "tank"}, {9, QString()}}));
        const QString state = b.bus->stateLabel()->text();
        QVERIFY2(state.contains("第 2 项（地址 \"300\"）") &&
                     state.contains("第 3 项（地址 \"3\"）"),
                 qPrintable(state));

        b.bus->addressBox()->setValue(20);
        b.bus->nameBox()->setText(" gate ");
        b.bus->addButton()->click();
        // An address already listed is refused and said so.
        b.bus->addressBox()->setValue(9);
        b.bus->addButton()->click();
        QVERIFY(b.bus->stateLabel()->text().contains("地址 9 已在列表中"));
        QVERIFY(b.bus->model()->setData(b.bus->model()->index(1, ui::BusTableModel::Name), "well"));
        b.bus->table()->selectRow(0);
        b.bus->removeButton()->click();
        const QList<commands::BusStation> expected = {{9, "well"}, {20, "gate"}};
        QCOMPARE(b.poller().stations(), expected);
        QCOMPARE(stationsInIni(b.live.dir.path()), expected);
        QCOMPARE(b.bus->model()->rowCount(), 2);
        QCOMPARE(b.cell(1, ui::BusTableModel::Name), QString("gate"));
    }

    // "加入轮询" adds the scan's responders, all or the selected ones, to
    // the list behind what it holds, each once.
    void joinFromTheScan_data() {
        QTest::addColumn<QList<commands::BusStation>>("before");
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<QList<commands::BusStation>>("after");
        const QList<commands::BusStation> none;
        QTest::newRow("all, empty list")
            << none << QList<int>{} << QList<commands::BusStation>{{1, ""}, {7, ""}, {12, ""}};
        QTest::newRow("selected") << none << QList<int>{0, 2}
                                  << QList<commands::BusStation>{{1, ""}, {12, ""}};
        QTest::newRow("all, behind a named station already listed")
            << QList<commands::BusStation>{{7, "pump"}, {30, "spare"}} << QList<int>{}
            << QList<commands::BusStation>{{7, "pump"}, {30, "spare"}, {1, ""}, {12, ""}};
    }
    void joinFromTheScan() {
        QFETCH(QList<commands::BusStation>, before);
        QFETCH(QList<int>, selectedRows);
        QFETCH(QList<commands::BusStation>, after);
        Live b;
        QString why;
        QVERIFY2(b.start({"--baud", "9600", "--stations", "1,7,12"}, &why), qPrintable(why));
        QVERIFY(b.w().workbench()->busStations.set(before));
        stripButton(b.w(), "总线扫描")->click();
        auto* scan = qobject_cast<ui::ScanWindow*>(b.w().workbench()->window("总线扫描"));
        QVERIFY(scan);
        scan->toBox()->setValue(12);
        QVERIFY(!scan->joinButton()->isEnabled());
        scan->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
        QCOMPARE(scan->table()->rowCount(), 3);
        QVERIFY(scan->joinButton()->isEnabled());
        scan->table()->setSelectionMode(QAbstractItemView::MultiSelection);
        for (int row : selectedRows)
            scan->table()->selectRow(row);
        scan->joinButton()->click();
        QCOMPARE(b.poller().stations(), after);
        QCOMPARE(stationsInIni(b.live.dir.path()), after);
    }
};

QTEST_MAIN(TestBusWindow)
#include "tst_buswindow.moc"
