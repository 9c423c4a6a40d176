// SPDX-License-Identifier: GPL-3.0-or-later
// The bus poller against sensorsim playing a bus of stations with faults of
// their own: each station's counts after a number of rounds, the readings
// that go out through the monitor, the requests built from the bus fields,
// the round's interval held to the time the line needs, and the end of a
// poll when the port goes away.
#include "commands/buspoller.h"
#include "commands/busstations.h"
#include "commands/exchanger.h"
#include "core/frames.h"
#include "livesession.h"
#include "serial/lineengine.h"
#include "taskwait.h"

#include <map>
#include <optional>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace commands;

namespace {

constexpr int kWaitMs = 20000;
constexpr int kRounds = 4;
// Station 30 is on the list, but nobody plays it.
const QList<BusStation> kStations = {{1, "roof"}, {7, "pump"}, {12, QString()}, {30, "spare"}};
const QStringList kFaultyBus = {"--baud",          "9600", "--stations",        "1,7,12",
                                "--bad-crc-every", "7=1",  "--exception-every", "12=2"};

struct Counts {
    qint64 ok = 0, timeout = 0, crc = 0, exception = 0, other = 0;
};

Counts countsOf(const core::ExchangeStats::Totals& t) {
    Counts c{t.count(core::Verdict::Ok), t.count(core::Verdict::Timeout),
             t.count(core::Verdict::Crc), t.count(core::Verdict::Exception), 0};
    c.other = t.requests - c.ok - c.timeout - c.crc - c.exception;
    return c;
}

// A poll over the session's line on a client of its own, behind the home
// client, as the window gives the bus view.
struct Bus {
    LiveSession live;
    serial::LineEngine* queue = nullptr; // the session's
    std::unique_ptr<Exchanger> exchanger;
    std::unique_ptr<BusPoller> poller;

    bool start(const QStringList& simArgs, QString* why) {
        if (!live.start(simArgs, why))
            return false;
        // The silent station costs this much a round.
        live.queue->setResponseTimeoutMs(150);
        queue = live.queue.get();
        exchanger = std::make_unique<Exchanger>(queue->addClient());
        poller = std::make_unique<BusPoller>(*exchanger);
        return true;
    }
};

} // namespace

class TestBusPoller : public QObject {
    Q_OBJECT

    Bus m_faulty;
    std::map<int, core::ExchangeStats::Totals> m_counts;
    std::map<int, QList<core::Verdict>> m_readings; // by the reading's station
    QSignalSpy* m_finished = nullptr;

private slots:
    void initTestCase() {
        QString why;
        QVERIFY2(m_faulty.start(kFaultyBus, &why), qPrintable(why));
        BusPoller& poller = *m_faulty.poller;
        connect(m_faulty.live.monitor.get(), &Monitor::reading, this,
                [this](const core::Reading& r) { m_readings[r.address] << r.verdict; });
        poller.setStations(kStations);
        m_finished = new QSignalSpy(&poller, &BusPoller::finished);
        QVERIFY(poller.start(core::MeasurementRead{}, 0, kRounds));
        QVERIFY(poller.running());
        QVERIFY(!poller.start(core::MeasurementRead{}, 0, kRounds));
        QTRY_COMPARE_WITH_TIMEOUT(m_finished->size(), 1, kWaitMs);
        QCOMPARE(m_finished->at(0).at(0).value<BusPollEnd>(), BusPollEnd::RoundsDone);
        QCOMPARE(poller.roundsDone(), kRounds);
        QVERIFY(!poller.running());
        for (const BusStation& s : kStations)
            m_counts[s.address] = poller.counts(s.address);
    }

    void cleanupTestCase() { delete m_finished; }

    // A verified address change moves the device's entry, its name with it.
    void stationMoved_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("addresses"); // empty: the list is left alone
        QTest::newRow("7 to 20 keeps its place") << 7 << 20 << QList<int>{1, 20, 30};
        QTest::newRow("onto a listed address") << 7 << 30 << QList<int>{1, 30};
        QTest::newRow("not listed") << 8 << 20 << QList<int>{};
        QTest::newRow("to itself") << 7 << 7 << QList<int>{};
    }

    void stationMoved() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, addresses);
        const QList<BusStation> list = {{1, "hall"}, {7, "mast 3"}, {30, "roof"}};
        const auto moved = commands::withStationMoved(list, from, to);
        QCOMPARE(moved.has_value(), !addresses.isEmpty());
        if (!moved)
            return;
        QList<int> got;
        for (const BusStation& s : *moved)
            got << s.address;
        QCOMPARE(got, addresses);
        const auto it = std::find_if(moved->begin(), moved->end(),
                                     [to](const BusStation& s) { return s.address == to; });
        QCOMPARE(it->name, QString("mast 3"));
    }

    // Station 12 answers every second read with an exception, station 7
    // every read with a bad CRC, station 30 never.
    void countsAfterRounds_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("crc");
        QTest::addColumn<int>("exception");
        QTest::addColumn<int>("lastVerdict");
        QTest::newRow("healthy 1") << 1 << kRounds << 0 << 0 << 0 << int(core::Verdict::Ok);
        QTest::newRow("bad crc 7") << 7 << 0 << 0 << kRounds << 0 << int(core::Verdict::Crc);
        QTest::newRow("exceptions 12")
            << 12 << kRounds / 2 << 0 << 0 << kRounds / 2 << int(core::Verdict::Exception);
        QTest::newRow("silent 30") << 30 << 0 << kRounds << 0 << 0 << int(core::Verdict::Timeout);
    }
    void countsAfterRounds() {
        QFETCH(int, address);
        QFETCH(int, ok);
        QFETCH(int, timeout);
        QFETCH(int, crc);
        QFETCH(int, exception);
        QFETCH(int, lastVerdict);
        const BusPoller& poller = *m_faulty.poller;
        const Counts c = countsOf(m_counts[address]);
        QCOMPARE(c.ok, ok);
        QCOMPARE(c.timeout, timeout);
        QCOMPARE(c.crc, crc);
        QCOMPARE(c.exception, exception);
        QCOMPARE(c.other, 0);
        QCOMPARE(m_counts[address].requests, kRounds);
        QVERIFY(poller.lastReading(address));
        QCOMPARE(int(poller.lastReading(address)->verdict), lastVerdict);
        QCOMPARE(poller.lastReading(address)->address, address);
        // Every read went out through the monitor as a reading of its station.
        QCOMPARE(m_readings[address].size(), kRounds);
        QCOMPARE(int(m_readings[address].back()), lastVerdict);
        // A round trip and a last answer wherever bytes came back.
        const bool answers = timeout == 0;
        QCOMPARE(poller.rttPercentile(address, 50).has_value(), answers);
        QCOMPARE(poller.rttPercentile(address, 95).has_value(), answers);
        QCOMPARE(poller.sinceAnsweredMs(address).has_value(), answers);
        if (answers)
            QVERIFY(*poller.rttPercentile(address, 50) <= *poller.rttPercentile(address, 95));
    }

    // Cleared, the counts start again; the last readings stay.
    void clearingCounters() {
        BusPoller& poller = *m_faulty.poller;
        poller.clearCounters();
        for (const BusStation& s : kStations) {
            QCOMPARE(poller.counts(s.address).requests, 0);
            QVERIFY(!poller.rttPercentile(s.address, 50));
            QVERIFY(poller.lastReading(s.address));
        }
    }

    // The requests carry the fields' function, start and count, to each
    // station of the list in turn.
    void requestsFromTheFields_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("count");
        QTest::newRow("holding registers 0..3") << "3"
                                                << "0"
                                                << "4";
        QTest::newRow("input registers 0..1") << "4"
                                              << "0"
                                              << "2";
        QTest::newRow("registers 1..3") << "3"
                                        << "1"
                                        << "3";
    }
    void requestsFromTheFields() {
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(QString, count);
        Bus bus;
        QString why;
        QVERIFY2(bus.start({"--baud", "9600", "--stations", "3,5"}, &why), qPrintable(why));
        QList<QByteArray> sent;
        QList<int> registers;
        connect(bus.live.monitor.get(), &Monitor::traffic, this, [&](const TrafficEvent& e) {
            if (e.direction == core::Direction::Tx)
                sent << e.bytes;
        });
        connect(bus.live.monitor.get(), &Monitor::reading, this,
                [&](const core::Reading& r) { registers << int(r.registers.size()); });
        bus.poller->setStations({{5, QString()}, {3, QString()}});
        QSignalSpy finished(bus.poller.get(), &BusPoller::finished);
        QVERIFY(
            bus.poller->start(measurementReadOf(BusFields{"99", function, start, count}), 0, 2));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
        QCOMPARE(sent.size(), 4);
        for (int i = 0; i < sent.size(); ++i) {
            const core::Frame frame = core::checksummed(
                core::measurementReadBytes(i % 2 == 0 ? u"5" : u"3", function, start, count));
            const QByteArray expected(reinterpret_cast<const char*>(frame.data()),
                                      qsizetype(frame.size()));
            QCOMPARE(sent[i].toHex(' '), expected.toHex(' '));
        }
        QCOMPARE(registers, QList<int>(4, count.toInt()));
        QCOMPARE(bus.poller->counts(5).count(core::Verdict::Ok), 2);
        QCOMPARE(bus.poller->counts(3).count(core::Verdict::Ok), 2);
    }

    // At 9600 baud a character takes 1041.7 µs; a read of N registers holds
    // the line for 8 + 5 + 2N characters and the 3.5 that close the reply.
    void intervalHeldToTheLine_data() {
        QTest::addColumn<int>("stations");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("interval");
        QTest::newRow("3 stations, 4 registers, asked 50") << 3 << "4" << 50 << 77;
        QTest::newRow("32 stations, 4 registers, asked 500") << 32 << "4" << 500 << 817;
        QTest::newRow("3 stations, 2 registers, asked 50") << 3 << "2" << 50 << 65;
        QTest::newRow("3 stations, asked longer than the line") << 3 << "4" << 1000 << 1000;
    }
    void intervalHeldToTheLine() {
        QFETCH(int, stations);
        QFETCH(QString, count);
        QFETCH(int, asked);
        QFETCH(int, interval);
        Bus bus;
        QString why;
        QVERIFY2(bus.start({"--baud", "9600", "--stations", "1-3"}, &why), qPrintable(why));
        QList<BusStation> list;
        for (int a = 1; a <= stations; ++a)
            list.append({a, QString()});
        bus.poller->setStations(list);
        const BusFields fields{"1", "3", "0", count};
        QSignalSpy finished(bus.poller.get(), &BusPoller::finished);
        QVERIFY(bus.poller->start(measurementReadOf(fields), asked, 1));
        QCOMPARE(bus.poller->intervalMs(), interval);
        bus.poller->stop();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
        QCOMPARE(finished.at(0).at(0).value<BusPollEnd>(), BusPollEnd::Stopped);
    }

    // While another client holds the line the poll sends nothing and counts
    // nothing; it says so, and goes on once the hold ends. (The poll runs
    // below the event loop that delivers its signals: the test acts from
    // them.)
    void heldLinePauses() {
        Bus bus;
        QString why;
        QVERIFY2(bus.start({"--baud", "9600", "--stations", "1,2"}, &why), qPrintable(why));
        Exchanger tool(bus.queue->addClient());
        bus.poller->setStations({{1, QString()}, {2, QString()}});
        QSignalSpy held(bus.poller.get(), &BusPoller::heldChanged);
        QSignalSpy finished(bus.poller.get(), &BusPoller::finished);
        QList<int> heard;
        connect(bus.live.monitor.get(), &Monitor::reading, this,
                [&](const core::Reading& r) { heard << r.address; });
        std::optional<serial::LineEngine::Hold> hold;
        connect(bus.poller.get(), &BusPoller::roundFinished, this, [&](int round) {
            if (round == 1)
                hold.emplace(*bus.queue, tool.comm());
        });
        QVERIFY(bus.poller->start(core::MeasurementRead{}, 20));
        QTRY_VERIFY_WITH_TIMEOUT(bus.poller->held(), kWaitMs);
        QVERIFY(bus.poller->running());
        const qint64 before1 = bus.poller->counts(1).requests;
        const qint64 before2 = bus.poller->counts(2).requests;
        QCOMPARE(before1, 1);
        QCOMPARE(before2, 1);
        heard.clear();
        // The holder's own reads are all the line carries meanwhile.
        for (int i = 0; i < 5; ++i)
            QVERIFY(awaited(readMeasurement(tool, 2, {})).ok());
        QCOMPARE(heard, QList<int>(5, 2));
        QCOMPARE(bus.poller->counts(1).requests, before1);
        QCOMPARE(bus.poller->counts(2).requests, before2);
        QVERIFY(bus.poller->held());

        connect(bus.poller.get(), &BusPoller::polled, this, [&] {
            if (bus.poller->counts(1).requests >= before1 + 2)
                bus.poller->stop();
        });
        hold.reset();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
        QCOMPARE(held.size(), 2);
        QCOMPARE(held.at(0).at(0).toBool(), true);
        QCOMPARE(held.at(1).at(0).toBool(), false);
        // The hold was no failure of the stations.
        QVERIFY(bus.poller->counts(1).requests >= before1 + 2);
        for (int address : {1, 2}) {
            const core::ExchangeStats::Totals t = bus.poller->counts(address);
            QCOMPARE(t.count(core::Verdict::Ok), t.requests);
        }
    }

    // Stopped while it waits for a hold's end, the poll ends there.
    void stoppedWhileHeld() {
        Bus bus;
        QString why;
        QVERIFY2(bus.start({"--baud", "9600", "--stations", "1"}, &why), qPrintable(why));
        Exchanger tool(bus.queue->addClient());
        bus.poller->setStations({{1, QString()}});
        QSignalSpy finished(bus.poller.get(), &BusPoller::finished);
        serial::LineEngine::Hold hold(*bus.queue, tool.comm());
        QVERIFY(bus.poller->start(core::MeasurementRead{}, 20));
        QVERIFY(bus.poller->held());
        bus.poller->stop();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
        QCOMPARE(finished.at(0).at(0).value<BusPollEnd>(), BusPollEnd::Stopped);
        QVERIFY(!bus.poller->running());
        QVERIFY(!bus.poller->held());
        QCOMPARE(bus.poller->counts(1).requests, 0);
    }

    // Stopped, a poll ends where it is. One whose line goes away goes on: each
    // station's read is counted not sent, round after round, until stopped.
    void pollEnds_data() {
        QTest::addColumn<bool>("killSensor");
        QTest::newRow("line lost") << true;
        QTest::newRow("stopped") << false;
    }
    void pollEnds() {
        QFETCH(bool, killSensor);
        Bus bus;
        QString why;
        QVERIFY2(bus.start({"--baud", "9600", "--stations", "1,2"}, &why), qPrintable(why));
        bus.poller->setStations({{1, QString()}, {2, QString()}});
        QSignalSpy finished(bus.poller.get(), &BusPoller::finished);
        connect(bus.poller.get(), &BusPoller::roundFinished, this, [&](int round) {
            if (round != 2)
                return;
            if (killSensor)
                bus.live.sim->kill();
            else
                bus.poller->stop();
        });
        QVERIFY(bus.poller->start(core::MeasurementRead{}, 50));
        if (killSensor) {
            for (int station : {1, 2})
                QTRY_VERIFY_WITH_TIMEOUT(
                    bus.poller->counts(station).count(core::Verdict::NotSent) >= 3, kWaitMs);
            QVERIFY(bus.poller->running());
            QVERIFY(finished.isEmpty());
            // Rounds went on through the loss, one read of each station a round
            // (the round under way may have read the first station only).
            const auto polls = [&](int station) {
                const auto t = bus.poller->counts(station);
                return t.requests + t.count(core::Verdict::NotSent);
            };
            const int rounds = bus.poller->roundsDone();
            QVERIFY2(polls(2) == rounds && (polls(1) == rounds || polls(1) == rounds + 1),
                     qPrintable(QStringLiteral("%1 rounds, %2 and %3 polls")
                                    .arg(rounds)
                                    .arg(polls(1))
                                    .arg(polls(2))));
            bus.poller->stop();
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
        QCOMPARE(finished.at(0).at(0).value<BusPollEnd>(), BusPollEnd::Stopped);
        QVERIFY(bus.poller->roundsDone() >= 2);
        QVERIFY(!bus.poller->running());
    }

    // The list in sensortool.ini as a hostile user leaves it: a size= of
    // billions, more entries than the tool can poll, a name of a megabyte
    // with line ends and escapes. It reads at once, at most 247 entries, the
    // rest named as dropped, each name bounded.
    void hostileStationList_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("firstName");
        QByteArray many = "[busStations]\n";
        for (int i = 1; i <= 300; ++i)
            many += QByteArray::number(i) + "\\address=" + QByteArray::number(i) + "\n";
        const QByteArray longName =
            "[busStations]\n1\\address=3\n1\\name=" + QByteArray("\\e[2J\\n\\t") +
            QByteArray(1 << 20, 'x') + "\nsize=1\n";
        QTest::newRow("size=2147483647, one entry")
            << QByteArray("[busStations]\n1\\address=3\n1\\name=tank\nsize=2147483647\n") << 1 << ""
            << "tank";
        QTest::newRow("size=30000000, an entry far out")
            << QByteArray("[busStations]\n1\\address=3\n1\\name=tank\n29999999\\address=4\n"
                          "size=30000000\n")
            << 2 << ""
            << "tank";
        QTest::newRow("300 entries") << many + "size=300\n"
                                     << 247 << "第 248 项起的 53 项未读：列表最多 247 个站点"
                                     << "";
        QTest::newRow("a name of 1 MB with control characters")
            << longName << 1 << ""
            << "[2J" + QString(commands::kMaxStationNameLength - 3, 'x');
    }
    void hostileStationList() {
        QFETCH(QByteArray, ini);
        QFETCH(int, listed);
        QFETCH(QString, refused);
        QFETCH(QString, firstName);
        QTemporaryDir dir;
        {
            QFile f(dir.filePath("sensortool.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        QSettings settings(dir.filePath("sensortool.ini"), QSettings::IniFormat);
        QElapsedTimer clock;
        clock.start();
        const BusStationsRead read = readBusStations(settings);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(read.stations.size(), listed);
        QCOMPARE(read.refused.join(u'\n'), refused);
        QCOMPARE(read.stations.first().name, firstName);
        for (const BusStation& s : read.stations)
            QVERIFY(s.name.size() <= kMaxStationNameLength);
        QCOMPARE(settings.group(), QString());
    }

    void stationNameIsBounded_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << " pump "
                               << "pump";
        QTest::newRow("line ends, tabs, escape, DEL")
            << QString("a\nb\tc\x1b[0md\x7f") << "abc[0md";
        QTest::newRow("long") << QString(100, 'y') << QString(kMaxStationNameLength, 'y');
        QTest::newRow("a surrogate pair at the cut")
            << QString(kMaxStationNameLength - 1, 'z') + QString::fromUtf8("\xF0\x9F\x8C\xA1")
            << QString(kMaxStationNameLength - 1, 'z');
    }
    void stationNameIsBounded() {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        QCOMPARE(stationName(given), kept);
    }
};

QTEST_GUILESS_MAIN(TestBusPoller)
#include "tst_buspoller.moc"
