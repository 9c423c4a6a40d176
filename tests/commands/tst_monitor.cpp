// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic monitor on a real pty: sensorsim's fault options produce each
// verdict, and the traffic log of a query has its TX and RX lines. The
// specified path is left alone: the receive handler still decodes what came.
#include "commands/exchanger.h"
#include "commands/measurement.h"
#include "commands/trafficlogfile.h"
#include "core/frames.h"
#include "fakeserial.h"
#include "livesession.h"
#include "taskwait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace commands;

namespace {
constexpr int kWaitMs = 5000;

const QStringList kBaud = {"--baud", "9600"};
// Runs body as a handler of a running event loop would (the window's case),
// or straight from the test (the command-line tool's: no loop runs).
void runAs(bool underLoop, const std::function<void()>& body) {
    if (!underLoop) {
        body();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        body();
        loop.quit();
    });
    loop.exec();
}
} // namespace

class TestMonitor : public QObject {
    Q_OBJECT

private slots:
    // The exchanger's wait ends at the monitor's verdict and at stop(), both
    // when it turns the events itself and when it nests in a running loop.
    void exchangerWaits_data() {
        QTest::addColumn<bool>("underLoop");
        QTest::newRow("no loop running") << false;
        QTest::newRow("under a running loop") << true;
    }
    void exchangerWaits() {
        QFETCH(bool, underLoop);
        LiveSession b;
        QString why;
        QVERIFY2(b.start(kBaud, &why), qPrintable(why));
        commands::Exchanger exchanger(b.queue->addClient());
        const core::Frame read = core::measurementReadBytes(u"1", u"03", u"0000", u"0004");
        const core::Frame nobody = core::measurementReadBytes(u"7", u"03", u"0000", u"0004");
        ExchangeOutcome answered, stopped;
        bool pausedFully = false;
        QElapsedTimer clock;
        qint64 pauseMs = 0;
        qint64 stopMs = 0;
        runAs(underLoop, [&] {
            answered = awaited(exchanger.exchange(core::RequestKind::MeasurementRead, read));
            clock.start();
            pausedFully = awaited(exchanger.pause(30));
            pauseMs = clock.elapsed();
            // No station 7 on the line: only stop() ends the wait before the
            // response timeout.
            b.queue->setResponseTimeoutMs(10'000);
            QTimer::singleShot(50, &exchanger, &commands::Exchanger::stop);
            clock.restart();
            stopped = awaited(exchanger.exchange(core::RequestKind::MeasurementRead, nobody));
            stopMs = clock.elapsed();
        });
        QCOMPARE(int(answered.status), int(ExchangeStatus::Done));
        QCOMPARE(int(answered.result.judgement.verdict), int(core::Verdict::Ok));
        QCOMPARE(answered.attempts, 1);
        QVERIFY(pausedFully);
        QVERIFY2(pauseMs >= 30, qPrintable(QString::number(pauseMs)));
        QCOMPARE(int(stopped.status), int(ExchangeStatus::Stopped));
        QVERIFY2(stopMs < 5000, qPrintable(QString::number(stopMs)));
        // Stopped, it refuses the next wait at once.
        QVERIFY(!awaited(exchanger.pause(10)));
        QCOMPARE(int(awaited(exchanger.exchange(core::RequestKind::MeasurementRead, read)).status),
                 int(ExchangeStatus::Stopped));
    }

    void verdictsOnTheLine_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("exceptionCode");
        const auto v = [](core::Verdict x) { return int(x); };
        QTest::newRow("ok") << QStringList{} << v(core::Verdict::Ok) << 0;
        QTest::newRow("silence") << QStringList{"--drop-every", "1"} << v(core::Verdict::Timeout)
                                 << 0;
        QTest::newRow("bad crc") << QStringList{"--bad-crc-every", "1"} << v(core::Verdict::Crc)
                                 << 0;
        QTest::newRow("noise first")
            << QStringList{"--noise-every", "1"} << v(core::Verdict::Crc) << 0;
        QTest::newRow("wrong address")
            << QStringList{"--wrong-address-every", "1"} << v(core::Verdict::Address) << 0;
        QTest::newRow("short") << QStringList{"--short-every", "1"} << v(core::Verdict::Short) << 0;
        QTest::newRow("long") << QStringList{"--long-every", "1"} << v(core::Verdict::Long) << 0;
        QTest::newRow("exception 04")
            << QStringList{"--exception-every", "1"} << v(core::Verdict::Exception) << 4;
        // A gateway's: no reply from the device, with its code.
        for (const char* code : {"0A", "0B"})
            QTest::addRow("gateway %s", code)
                << QStringList{"--exception-every", "1", "--exception-code", code}
                << v(core::Verdict::Gateway) << QByteArray(code).toInt(nullptr, 16);
    }
    void verdictsOnTheLine() {
        QFETCH(QStringList, simArgs);
        QFETCH(int, verdict);
        QFETCH(int, exceptionCode);
        LiveSession b;
        QString why;
        QVERIFY2(b.start(simArgs + kBaud, &why), qPrintable(why));
        b.queue->setResponseTimeoutMs(300);
        QSignalSpy closed(b.monitor.get(), &Monitor::exchangeClosed);
        QSignalSpy readings(b.monitor.get(), &Monitor::reading);
        b.press(singleQuery);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
        const auto r = closed[0][0].value<core::ExchangeResult>();
        QCOMPARE(int(r.judgement.verdict), verdict);
        QCOMPARE(r.judgement.exceptionCode, exceptionCode);
        QCOMPARE(r.rttMs.has_value(), r.judgement.verdict != core::Verdict::Timeout);
        QCOMPARE(b.monitor->stats().total().requests, 1);
        QCOMPARE(b.monitor->stats().total().count(r.judgement.verdict), 1);
        QCOMPARE(readings.size(), 1);
        const auto reading = readings[0][0].value<core::Reading>();
        QCOMPARE(reading.address, 1);
        QCOMPARE(reading.values[0].isEmpty(), !r.ok());
    }

    void trafficLogOfAQuery() {
        LiveSession b;
        QString why;
        QVERIFY2(b.start(QStringList{"--values", "4660,-10.5,60,0.02"} + kBaud, &why),
                 qPrintable(why));
        TrafficLogFile log;
        QVERIFY(log.open(b.dir.filePath("traffic.log")));
        log.follow(*b.monitor);
        QSignalSpy closed(b.monitor.get(), &Monitor::exchangeClosed);
        b.press(singleQuery);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
        // The specified path decoded the same reply.
        QCOMPARE(b.panel.text(txtValue(1)), QString("-10.50"));

        QFile f(b.dir.filePath("traffic.log"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last line end
        const QList<QByteArray> tx = lines[0].split('\t');
        const QList<QByteArray> rx = lines[1].split('\t');
        QCOMPARE(tx.size(), 5);
        QCOMPARE(tx[1], QByteArray("TX"));
        QCOMPARE(tx[2], QByteArray("01 03 00 00 00 04 44 09"));
        QCOMPARE(tx[3], QByteArray("-"));
        QCOMPARE(tx[4], QByteArray());
        QCOMPARE(rx[1], QByteArray("RX"));
        QCOMPARE(rx[2], QByteArray("01 03 08 12 34 FB E6 17 70 00 02 F9 32"));
        QCOMPARE(rx[3], QByteArray("ok"));
        bool isNumber = false;
        const double rtt = rx[4].toDouble(&isNumber);
        QVERIFY(isNumber && rtt > 0 && rtt < 1000);
        QVERIFY(rx[4].contains('.') && rx[4].split('.')[1].size() == 1);
        // ISO 8601 local time with milliseconds and offset.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)")
                     .match(QString::fromLatin1(tx[0]))
                     .hasMatch(),
                 tx[0].constData());
    }

    // A line never quiet for the frame gap (uploads back to back, 116 KB of
    // them, handed over in chunks that cut uploads apart): the uploads are
    // heard while the line goes on, none lost at a cut and none taken for a
    // bad frame, and no traffic row grows past the longest frame.
    void listeningToALineNeverQuiet() {
        FakeSerialControl line;
        QVERIFY(line.setPortOpen(true));
        serial::LineEngine engine(line);
        Monitor monitor(engine);
        monitor.setListening(true);
        int heard = 0;
        int bad = 0;
        qsizetype longestRow = 0;
        connect(&monitor, &Monitor::uploadHeard, this, [&] { ++heard; });
        connect(&monitor, &Monitor::uploadDecoded, this,
                [&](const core::DecodedUpload& d) { bad += d.ok() ? 0 : 1; });
        connect(&monitor, &Monitor::traffic, this,
                [&](const TrafficEvent& e) { longestRow = std::max(longestRow, e.bytes.size()); });
        QByteArray upload = QByteArray::fromHex("0703060064010A0258");
        core::appendCrc(upload);
        constexpr int kUploads = 116 * 1024 / 11;
        const QByteArray stream = upload.repeated(kUploads);
        for (qsizetype at = 0; at < stream.size(); at += 1000)
            line.deliver(stream.mid(at, 1000));
        // All but the last block's, which waits for the line to go quiet.
        QVERIFY2(heard >= kUploads - core::kLongestRtuFrame / 11 - 1,
                 qPrintable(QString::number(heard)));
        QTRY_COMPARE(heard, kUploads);
        QCOMPARE(bad, 0);
        QVERIFY(longestRow <= core::kLongestRtuFrame);
    }

    void unwritableTrafficLog() {
        TrafficLogFile log;
        QVERIFY(!log.open("/nonexistent-dir/traffic.log"));
        QVERIFY(log.errorString().contains("/nonexistent-dir/traffic.log"));
        // A device is no log file (a full disk is in tst_outputs).
        QVERIFY(!log.open("/dev/full"));
        QVERIFY2(log.errorString().contains("设备"), qPrintable(log.errorString()));
    }
};

QTEST_GUILESS_MAIN(TestMonitor)
#include "tst_monitor.moc"
