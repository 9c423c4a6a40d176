// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic monitor's rows: the ring that keeps the newest frames and
// counts the dropped ones, batches, pause, the failures-only filter, copy and
// the traffic log lines of "save as text".
#include "core/trafficlog.h"
#include "hexbytes.h"
#include "ui/trafficmodel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using commands::TrafficEvent;
using core::Direction;
using core::Verdict;

namespace {

// A fixed start: the helpers add milliseconds to it, and the cell texts expected below come from
// the sum. An offset of 1000 shows as 09:15:03.125, one of 23 as 09:15:02.148. Changing it breaks
// those texts.
const QDateTime kStart(QDate(2026, 12, 31), QTime(9, 15, 2, 125));

// Frame number n: a request whose bytes carry n, so a row tells which frame it is.
TrafficEvent numbered(int n) {
    // Six bytes, so the number that follows sits at indexes 6 to 8, where numberOf reads it.
    QByteArray bytes = hexBytes("01 03 00 00 00 04");
    // High byte first, 24 bits in all. The largest run here needs the third byte: frame 100004 is
    // 0x0186A4 and goes in as 01 86 A4.
    bytes.append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return {kStart.addMSecs(n), Direction::Tx, bytes, std::nullopt, 0, std::nullopt};
}

int numberOf(const TrafficEvent& e) {
    // The cast to an unsigned byte matters where char is signed: 0x86 would widen to a negative
    // int and its set high bits would spoil the OR below.
    const auto b = [&e](int i) { return int(std::uint8_t(e.bytes[i])); };
    return b(6) << 16 | b(7) << 8 | b(8);
}

TrafficEvent tx(int ms) {
    return {
        kStart.addMSecs(ms), Direction::Tx, hexBytes("01 03 00 00 00 04 44 09"), std::nullopt, 0,
        std::nullopt};
}
// A reply carries a verdict; the code counts only for exceptions, so it comes last and defaults to
// 0.
TrafficEvent rx(int ms, Verdict v, const char* hex, std::optional<double> rtt, int code = 0) {
    return {kStart.addMSecs(ms), Direction::Rx, hexBytes(hex), v, code, rtt};
}
// A timeout is a row of its own with no direction and no bytes. It is not a mark on the request
// before it.
TrafficEvent timeout(int ms) {
    return {kStart.addMSecs(ms), Direction::None, {}, Verdict::Timeout, 0, std::nullopt};
}

// A run with each kind of row: an answered poll, a timeout, a bad CRC, an
// exception, and stray bytes with no request before them.
QList<TrafficEvent> mixedRun() {
    // The order is relied on by row number: row 1 is the good answer, rows 3, 5, 7 and 8 are the
    // failures. Inserting or moving an entry means changing the indexes, times and texts expected
    // in the tests that use this run.
    return {
        tx(0),
        rx(23, Verdict::Ok, "01 03 08 04 D2 09 E2 11 D0 01 40 C4 C9", 23.4),
        tx(1000),
        timeout(2000),
        tx(2100),
        rx(2123, Verdict::Crc, "01 03 08 04 D2 09 E2 11 D0 01 40 00 00", 22.9),
        tx(3000),
        rx(3010, Verdict::Exception, "01 83 02 C0 F1", 9.5, 2),
        rx(3500, Verdict::Unsolicited, "55 AA", std::nullopt),
    };
}

// Reads the display text of one column from top to bottom, through the model's public interface,
// so a filter that is on shows in the result.
QStringList column(const ui::TrafficModel& m, ui::TrafficModel::Column c) {
    QStringList texts;
    for (int row = 0; row < m.rowCount(); ++row)
        texts << m.index(row, int(c)).data().toString();
    return texts;
}

} // namespace

// Each test builds its own model, so no state passes between them. Most call flush() to bring rows
// in at once and so do not depend on timing; the batch tests leave that to the event loop and
// measure it.
class TestTrafficModel : public QObject {
    Q_OBJECT

private slots:
    void keepsTheNewestWithinCapacity_data() {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("batch");
        // A hundred full batches leave five frames over, which only the flush after the loop
        // brings in.
        QTest::newRow("100 000, five over, batches of 1000") << 100'000 << 100'005 << 1000;
        QTest::newRow("100 000, five over, one batch") << 100'000 << 100'005 << 100'005;
        QTest::newRow("under capacity") << 5 << 3 << 1;
        QTest::newRow("exactly full") << 5 << 5 << 2;
        QTest::newRow("one at a time") << 5 << 12 << 1;
        QTest::newRow("batch larger than the ring") << 5 << 12 << 12;
        // Seven batches of 3 and a last one of 2, so batch ends do not line up with the ring's 5
        // places. Frames 18 to 22 stay.
        QTest::newRow("wraps twice, uneven batches") << 5 << 23 << 3;
    }
    void keepsTheNewestWithinCapacity() {
        QFETCH(int, capacity);
        QFETCH(int, frames);
        QFETCH(int, batch);
        ui::TrafficModel m(capacity);
        // The tester walks every row at each change: on the small rings only.
        std::optional<QAbstractItemModelTester> tester;
        if (capacity < 100)
            tester.emplace(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy dropped(&m, &ui::TrafficModel::droppedChanged);
        for (int n = 0; n < frames; ++n) {
            m.append(numbered(n));
            // n counts from 0, so n + 1 is the number of frames appended so far. A remainder
            // smaller than a batch waits for the flush after the loop.
            if ((n + 1) % batch == 0)
                m.flush();
        }
        m.flush();
        const int kept = std::min(frames, capacity);
        QCOMPARE(m.rowCount(), kept);
        QCOMPARE(m.dropped(), qint64(frames - kept));
        // The signal must stay silent when nothing was dropped, and must have come at least once
        // otherwise.
        QCOMPARE(dropped.isEmpty(), frames == kept);
        // The signal carries the running total, not the number dropped by one batch: with 12
        // frames one at a time in a ring of 5, the last one says 7.
        if (!dropped.isEmpty())
            QCOMPARE(dropped.last().at(0).toLongLong(), qint64(frames - kept));
        // Row 0 is the oldest frame kept, wherever the ring's start now lies. 12 frames in a ring
        // of 5 leave 7 in row 0 and 11 in row 4.
        QCOMPARE(numberOf(m.eventAt(0)), frames - kept);
        QCOMPARE(numberOf(m.eventAt(kept - 1)), frames - 1);
        for (int row = 0; row < kept; ++row)
            QCOMPARE(numberOf(m.eventAt(row)), frames - kept + row);
    }

    // A raised bound keeps what is held and counted, and lets more in; a
    // lower one changes nothing.
    void raisingTheCapacityKeepsWhatIsHeld() {
        // Eight frames in five places: 0 to 2 are dropped, 3 to 7 are held when the bound is
        // raised.
        ui::TrafficModel m(5);
        for (int n = 0; n < 8; ++n)
            m.append(numbered(n));
        m.flush();
        QCOMPARE(m.rowCount(), 5);
        QCOMPARE(m.dropped(), qint64(3));
        m.raiseCapacity(10);
        m.raiseCapacity(2);
        QCOMPARE(m.capacity(), 10);
        QCOMPARE(m.rowCount(), 5);
        // Seven more on top of the five held make 12, two over the new bound. The count goes from
        // 3 to 5, and rows 0 to 9 hold frames 5 to 14.
        for (int n = 8; n < 15; ++n)
            m.append(numbered(n));
        m.flush();
        QCOMPARE(m.rowCount(), 10);
        QCOMPARE(m.dropped(), qint64(5));
        for (int row = 0; row < 10; ++row)
            QCOMPARE(numberOf(m.eventAt(row)), 5 + row);
    }

    // Rows come in batches: nothing shows before the batch is due, then
    // everything gathered in one insert.
    void insertsInBatches() {
        ui::TrafficModel m;
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        for (int n = 0; n < 10; ++n)
            m.append(numbered(n));
        QCOMPARE(m.rowCount(), 0);
        // The wait runs the event loop, which the batch needs to come due; the check above ran
        // before the loop had a turn.
        QTRY_COMPARE(m.rowCount(), 10);
        QCOMPARE(inserted.size(), 1);
        // rowsInserted carries the parent, the first row and the last row, so arguments 1 and 2
        // are the range, both ends included.
        QCOMPARE(inserted[0].at(1).toInt(), 0);
        QCOMPARE(inserted[0].at(2).toInt(), 9);
    }

    // A frame after a quiet spell shows at once; the next waits for its batch,
    // which comes no sooner than kBatchMs after the one before.
    void batchesComeAtMostOncePerInterval() {
        ui::TrafficModel m;
        QElapsedTimer clock;
        clock.start();
        m.append(numbered(0));
        QTRY_COMPARE(m.rowCount(), 1);
        // Half an interval is the margin that tells "at once" from a frame that waited for a full
        // batch.
        QVERIFY(clock.elapsed() < ui::TrafficModel::kBatchMs / 2);
        clock.restart();
        m.append(numbered(1));
        m.append(numbered(2));
        QTRY_COMPARE_WITH_TIMEOUT(m.rowCount(), 3, 3 * ui::TrafficModel::kBatchMs);
        // The clock restarts only once the wait above has noticed the first row, a little after
        // its batch came. The measured time can thus fall short of the interval, and 50 ms are
        // allowed for that.
        QVERIFY2(clock.elapsed() >= ui::TrafficModel::kBatchMs - 50,
                 qPrintable(QString::number(clock.elapsed())));
    }

    // A frame that comes once the batch is due brings the frames that waited
    // in with it, at the end of its turn, not when their timer runs out.
    void aDueFrameBringsTheWaitingOnesIn() {
        ui::TrafficModel m;
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        m.append(numbered(0));
        QTRY_COMPARE(m.rowCount(), 1);
        QElapsedTimer clock;
        clock.start();
        m.append(numbered(1));
        // Runs the event loop until the batch counts as due, kBatchSlackMs before the full
        // interval, while frame 1's own timer should still be running.
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >=
                                     ui::TrafficModel::kBatchMs - ui::TrafficModel::kBatchSlackMs,
                                 2 * ui::TrafficModel::kBatchMs);
        // Becoming due brings nothing in by itself; frame 1 still waits for its timer or for
        // another frame.
        QCOMPARE(m.rowCount(), 1);
        m.append(numbered(2));
        // One pass over the pending events has to be enough. A wait with a timeout here would also
        // pass if the timer had brought the rows in.
        QCoreApplication::processEvents();
        QCOMPARE(m.rowCount(), 3);
        // Frame 0 came alone, frames 1 and 2 together as rows 1 to 2.
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted[1].at(1).toInt(), 1);
        QCOMPARE(inserted[1].at(2).toInt(), 2);
    }

    void pauseHoldsTheRowsUntilContinued() {
        ui::TrafficModel m(5);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.append(numbered(0));
        m.flush();
        m.setPaused(true);
        for (int n = 1; n <= 8; ++n)
            m.append(numbered(n));
        // Even an explicit flush shows nothing while paused.
        m.flush();
        QCOMPARE(m.rowCount(), 1);
        // What is held is bounded too: frames 1 to 3 went while paused.
        QCOMPARE(m.dropped(), qint64(3));
        // Continuing brings the held frames in without a flush. Frames 4 to 8 fill all five places
        // and push out frame 0, the row shown during the pause, so the count goes from 3 to 4.
        m.setPaused(false);
        QCOMPARE(m.rowCount(), 5);
        QCOMPARE(numberOf(m.eventAt(0)), 4);
        QCOMPARE(numberOf(m.eventAt(4)), 8);
        QCOMPARE(m.dropped(), qint64(4));
    }

    void failuresOnlyShowsFailuresWithTheirRequests_data() {
        QTest::addColumn<bool>("filterFirst");
        QTest::addColumn<bool>("framePerBatch");
        QTest::newRow("filter on, then frames, one batch") << true << false;
        QTest::newRow("filter on, then frames, a batch each") << true << true;
        QTest::newRow("frames, then filter on") << false << false;
        QTest::newRow("frames a batch each, then filter on") << false << true;
    }
    void failuresOnlyShowsFailuresWithTheirRequests() {
        QFETCH(bool, filterFirst);
        QFETCH(bool, framePerBatch);
        ui::TrafficModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (filterFirst)
            m.setFailuresOnly(true);
        for (const TrafficEvent& e : mixedRun()) {
            m.append(e);
            // With a batch for each frame, a request is already in the model before its failure
            // arrives, so its row has to appear later, together with the failure's.
            if (framePerBatch)
                m.flush();
        }
        m.flush();
        // Repeats the setting where the filter was on from the start, and there must change
        // nothing; otherwise it filters rows already shown. All four cases must end with the same
        // rows.
        m.setFailuresOnly(true);
        using C = ui::TrafficModel::Column;
        // Seven of the nine frames: the answered poll and its request are left out, and the stray
        // bytes stand alone as they have no request.
        QCOMPARE(column(m, C::Time),
                 QStringList({"09:15:03.125", "09:15:04.125", "09:15:04.225", "09:15:04.248",
                              "09:15:05.125", "09:15:05.135", "09:15:05.625"}));
        QCOMPARE(column(m, C::Direction), QStringList({"发", "—", "发", "收", "发", "收", "收"}));
        QCOMPARE(column(m, C::Verdict),
                 QStringList({"", "超时", "", "校验错", "", "异常 02", "未请求"}));
        // The filter only hides: the good answer is still held and returns as row 1.
        m.setFailuresOnly(false);
        QCOMPARE(m.rowCount(), mixedRun().size());
        QCOMPARE(column(m, C::Verdict)[1], QString("正常"));
    }

    // With the filter on, rows go with their frames when the ring drops them.
    void failuresOnlyDropsWithTheRing() {
        ui::TrafficModel m(4);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setFailuresOnly(true);
        m.append(tx(0));
        m.append(timeout(1000));
        m.flush();
        QCOMPARE(m.rowCount(), 2);
        m.append(tx(2000));
        m.append(rx(2020, Verdict::Ok, "01 03 08 04 D2 09 E2 11 D0 01 40 C4 C9", 20.0));
        // The fifth frame in a ring of four, so tx(0) goes. The answered poll is hidden, and so is
        // this request, as no failure has followed it.
        m.append(tx(3000));
        m.flush();
        // The first request went out of the ring; its timeout stays.
        QCOMPARE(column(m, ui::TrafficModel::Column::Direction), QStringList{"—"});
        // The sixth frame pushes the timeout out. No row is left to show although the ring is
        // full.
        m.append(tx(4000));
        m.flush();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.dropped(), qint64(2));
    }

    void cellsAndColours() {
        ui::TrafficModel m;
        for (const TrafficEvent& e : mixedRun())
            m.append(e);
        m.flush();
        using C = ui::TrafficModel::Column;
        const auto cell = [&m](int row, C c, int role = Qt::DisplayRole) {
            return m.index(row, int(c)).data(role);
        };
        QCOMPARE(cell(0, C::Bytes).toString(), QString("01 03 00 00 00 04 44 09"));
        QCOMPARE(cell(1, C::RoundTrip).toString(), QString("23.4"));
        // A frame without a round trip shows an empty cell, not a zero.
        QCOMPARE(cell(3, C::RoundTrip).toString(), QString());
        QCOMPARE(cell(3, C::Bytes).toString(), QString());
        QCOMPARE(cell(1, C::Verdict, Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(0, 128, 0));
        for (int failed : {3, 5, 7, 8}) {
            QCOMPARE(cell(failed, C::Verdict, Qt::ForegroundRole).value<QBrush>().color(),
                     QColor(Qt::red));
            QVERIFY(cell(failed, C::Time, Qt::BackgroundRole).isValid());
        }
        // An invalid variant leaves the view its default look: a good answer gets no background,
        // and a request, having no verdict, no text colour.
        QVERIFY(!cell(1, C::Time, Qt::BackgroundRole).isValid());
        QVERIFY(!cell(0, C::Verdict, Qt::ForegroundRole).isValid());
    }

    // "Save as text" writes the traffic log's lines, of the rows shown.
    void logTextIsTheTrafficLogLines_data() {
        QTest::addColumn<bool>("failuresOnly");
        QTest::newRow("every row") << false;
        QTest::newRow("failures only") << true;
    }
    void logTextIsTheTrafficLogLines() {
        QFETCH(bool, failuresOnly);
        ui::TrafficModel m;
        for (const TrafficEvent& e : mixedRun())
            m.append(e);
        m.flush();
        m.setFailuresOnly(failuresOnly);
        QStringList expected;
        for (const TrafficEvent& e : mixedRun()) {
            const bool request = e.direction == Direction::Tx;
            // isFailure judges a single frame and cannot tell whether a request's answer failed,
            // so every request passes here; the one that was answered well is taken out after the
            // loop.
            if (failuresOnly && !request && !ui::TrafficModel::isFailure(e))
                continue;
            expected << core::trafficLogLine(e.time, e.direction, e.bytes, e.verdict,
                                             e.exceptionCode, e.rttMs);
        }
        if (failuresOnly) // the answered poll's request is no failure's request
            expected.removeFirst();
        // Every line ends with a newline, the last one too.
        QCOMPARE(m.logText(), expected.join(u'\n') + u'\n');
        // The expected text is built with the same function the log uses, so these literal lines
        // pin the format itself: tabs between fields, and empty fields kept for the timeout's
        // bytes and round trip.
        QVERIFY(m.logText().contains("\tRX\t01 83 02 C0 F1\texception 02\t9.5\n"));
        QVERIFY(m.logText().contains("\t--\t\ttimeout\t\n"));
    }

    void rowsTextIsTabSeparatedInTableOrder() {
        ui::TrafficModel m;
        for (const TrafficEvent& e : mixedRun())
            m.append(e);
        m.flush();
        // The rows are given out of order and row 3 twice; the text has each once, in table order.
        QCOMPARE(m.rowsText({3, 1, 3}),
                 QString("09:15:02.148\t收\t01 03 08 04 D2 09 E2 11 D0 01 40 C4 C9\t正常\t23.4\n"
                         "09:15:04.125\t—\t\t超时\t\n"));
        QCOMPARE(m.rowsText({}), QString());
    }

    void clearEmptiesAndRestartsTheCount() {
        ui::TrafficModel m(3);
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int n = 0; n < 5; ++n)
            m.append(numbered(n));
        m.flush();
        m.setPaused(true);
        // Held back by the pause, so clear() has both shown and waiting frames to remove.
        m.append(numbered(5));
        m.clear();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.dropped(), qint64(0));
        m.setPaused(false);
        QCOMPARE(m.rowCount(), 0); // what was held went too
        // The model goes on working after a clear: the next frame becomes row 0.
        m.append(numbered(6));
        m.flush();
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(numberOf(m.eventAt(0)), 6);
    }
};

// Creates the application object that the event loop waits above need. The test class is declared
// in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(TestTrafficModel)
#include "tst_trafficmodel.moc"
