// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic monitor keeps its frames packed: every field of every frame
// kept comes back as it went in, whatever its shape, across the chunks the
// frames are packed in, when its bytes repeat those of an earlier frame, and
// as the oldest are dropped.
#include "hexbytes.h"
#include "ui/packedframes.h"
#include "ui/trafficmodel.h"

#include <QTest>

using commands::TrafficEvent;
using core::Direction;
using core::Verdict;

namespace {

const QDateTime kStart(QDate(2026, 12, 31), QTime(9, 15, 2, 125));

// Frame n of a polled run: requests and their replies, 50 ms apart; each
// reply its own, or (steady) every reply the same.
TrafficEvent polledRun(int n, bool steady) {
    if (n % 2 == 0)
        return {kStart.addMSecs(50 * n),
                Direction::Tx,
                hexBytes("01 03 00 00 00 04 44 09"),
                std::nullopt,
                0,
                std::nullopt};
    QByteArray reply = hexBytes("01 03 08 04 D2 09 E2 11 D0 01 40 C4 C9");
    if (!steady)
        reply[4] = char(n);
    return {kStart.addMSecs(50 * n + 23), Direction::Rx, reply, Verdict::Ok, 0, 22.0 + n / 1000.0};
}
TrafficEvent polled(int n) {
    return polledRun(n, false);
}
TrafficEvent steady(int n) {
    return polledRun(n, true);
}

// Frame n of a run of every shape a frame takes: timeouts, exceptions with
// their code, stray bytes, an expected silence, no time, a clock set back, a
// round trip with more digits than shown, frames longer than a chunk, and
// bytes the line dropped with their reason.
TrafficEvent mixed(int n) {
    const QDateTime at = kStart.addMSecs(40 * n);
    switch (n % 10) {
    case 0:
        return polled(n);
    case 1:
        return {at, Direction::None, {}, Verdict::Timeout, 0, std::nullopt};
    case 2:
        return {at, Direction::Rx, hexBytes("01 83 02 C0 F1"), Verdict::Exception, 2, 9.5};
    case 3:
        return {at, Direction::Rx, hexBytes("55 AA"), Verdict::Unsolicited, 0, std::nullopt};
    case 4:
        return {at, Direction::None, {}, Verdict::Timeout, 0, std::nullopt, true};
    case 5:
        return {QDateTime(), Direction::Tx, hexBytes("02 06 00 01 00 02"), std::nullopt,
                0,           std::nullopt};
    case 6:
        return {kStart.addSecs(-3600 - n),
                Direction::Rx,
                hexBytes("02 06 00 01 00 02"),
                Verdict::Ok,
                0,
                1234.56789012};
    case 7:
        return {at, Direction::Rx, QByteArray(40'000 + n, char(n)), Verdict::Long, 0, 4567.0};
    case 8:
        return {
            at,           Direction::Rx, hexBytes("00 07 00 01 00 05 01 03 02"), std::nullopt, 0,
            std::nullopt, false,         core::Dropped(n % core::kDroppedCount)};
    default:
        return {at, Direction::Rx, QByteArray(300, '\x80'), Verdict::Crc, 255, 0.0};
    }
}

enum class Run { Polled, Steady, EveryShape };

} // namespace

Q_DECLARE_METATYPE(Run)

class TestTrafficPacking : public QObject {
    Q_OBJECT
private slots:
    void framesComeBackWhole_data() {
        QTest::addColumn<Run>("run");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("frames");
        QTest::newRow("polled, all kept") << Run::Polled << 1000 << 1000;
        QTest::newRow("polled, oldest dropped mid-chunk") << Run::Polled << 150 << 1001;
        QTest::newRow("polled, one kept") << Run::Polled << 1 << 130;
        QTest::newRow("steady replies, all kept") << Run::Steady << 2000 << 2000;
        QTest::newRow("steady replies, oldest dropped") << Run::Steady << 333 << 1300;
        QTest::newRow("every shape, all kept") << Run::EveryShape << 400 << 400;
        QTest::newRow("every shape, oldest dropped") << Run::EveryShape << 77 << 300;
    }
    void framesComeBackWhole() {
        QFETCH(Run, run);
        QFETCH(int, capacity);
        QFETCH(int, frames);
        ui::TrafficModel m(capacity);
        const auto frame = run == Run::Polled ? polled : run == Run::Steady ? steady : mixed;
        for (int n = 0; n < frames; ++n) {
            m.append(frame(n));
            if (n % 97 == 0) // batches of several sizes
                m.flush();
        }
        m.flush();
        const int kept = std::min(capacity, frames);
        QCOMPARE(m.rowCount(), kept);
        QCOMPARE(m.dropped(), frames - kept);
        for (int row = 0; row < kept; ++row) {
            const TrafficEvent want = frame(frames - kept + row);
            const TrafficEvent got = m.eventAt(row);
            const QByteArray where = "row " + QByteArray::number(row);
            QVERIFY2(got.time == want.time && got.time.isValid() == want.time.isValid(), where);
            QVERIFY2(got.direction == want.direction, where);
            QVERIFY2(got.bytes == want.bytes, where);
            QVERIFY2(got.verdict == want.verdict, where);
            QVERIFY2(got.exceptionCode == want.exceptionCode, where);
            QVERIFY2(got.rttMs == want.rttMs, where);
            QVERIFY2(got.expectedSilence == want.expectedSilence, where);
            QVERIFY2(got.dropped == want.dropped, where);
        }
    }

    // Each frame keeps the station it shows with, across chunks and when its
    // bytes refer to an earlier frame's.
    void stationsComeBackWithTheirFrames() {
        ui::PackedFrames frames;
        const int stations[] = {0, 1, 247, 300};
        const int n = 600;
        for (int i = 0; i < n; ++i)
            frames.push({steady(i), stations[(i / 2) % 4]});
        frames.dropBefore(100);
        QCOMPARE(frames.first(), qint64(100));
        for (int i = 100; i < n; ++i) {
            const ui::TrafficFrame f = frames.at(i);
            QCOMPARE(f.station, stations[(i / 2) % 4]);
            QCOMPARE(f.event.bytes, steady(i).bytes);
        }
    }
};

QTEST_GUILESS_MAIN(TestTrafficPacking)
#include "tst_trafficpacking.moc"
