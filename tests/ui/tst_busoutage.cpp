// SPDX-License-Identifier: GPL-3.0-or-later
// The window through a lost line, with real peers: its COM1 is a serial
// adapter (a socat pty bridge to sensorsim, killed and made again under the
// same link name) or a Modbus TCP gateway (the libmodbus server, killed and
// restarted). The bus view polls on through the outage, one outcome per
// station a round, not sent while the line is away, and reads again within a
// second of its return; the recording has those rows; the strip tells the
// loss with its whole reason, then the return, and clears it once the line
// answers; the window's own query still finds a lost serial port closed,
// and over TCP its own poll goes on through the outage, not sent meanwhile.
#include "control.h"
#include "linepeers.h"
#include "recordingmessages.h"
#include "simprocess.h"

#include "commands/buspoller.h"
#include "commands/sendsequence.h"
#include "commands/session.h"
#include "serial/commcontrol.h"
#include "serial/tcptransport.h"
#include "ui/buswindow.h"
#include "ui/frmmain.h"
#include "ui/strip.h"
#include "ui/workbench.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int kWaitMs = 10000;
const QList<commands::BusStation> kBus = {{1, "roof"}, {12, "pump"}, {20, QString()}};

QToolButton* stripButton(ui::FrmMain& w, const QString& text) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Seen {
    QDateTime time;
    int address;
    core::Verdict verdict;
};

} // namespace

class TestBusOutage : public QObject {
    Q_OBJECT

private slots:
    void busViewRidesOutALostLine_data() {
        QTest::addColumn<bool>("serialLine");
        QTest::newRow("serial adapter pulled and plugged back") << true;
        QTest::newRow("modbus tcp gateway restarted") << false;
    }
    void busViewRidesOutALostLine() {
        QFETCH(bool, serialLine);
        QTemporaryDir simDir, dir;
        QVERIFY(QDir(dir.path()).mkpath("ports"));
        QVERIFY(writeFile(dir.filePath("comm.set"), "1,9600\r\n"));
        std::unique_ptr<SimProcess> sim;
        std::unique_ptr<PtyBridge> bridge;
        std::unique_ptr<ModbusServer> server;
        std::function<void()> kill;
        std::function<bool()> bringBack;
        QList<commands::BusStation> stations = kBus;
        if (serialLine) {
            sim = std::make_unique<SimProcess>(simDir.path(), 1,
                                               QStringList{"--stations", "1,12,20"});
            QVERIFY(sim->isRunning());
            bridge = std::make_unique<PtyBridge>(sim->device(), dir.filePath("ports/COM1"));
            kill = [&] { bridge->kill(); };
            bringBack = [&] { return bridge->start(); };
        } else {
            server = std::make_unique<ModbusServer>();
            QVERIFY(server->running());
            QVERIFY(writeFile(dir.filePath("ports/COM1"), server->url().toUtf8() + '\n'));
            kill = [&] { server->kill(); };
            bringBack = [&] { return server->restart(); };
            stations = {{1, "roof"}};
        }
        serial::CommControl comm(serial::PortMap(dir.path()),
                                 serial::TransportSources{serial::tcpLinked()});
        RecordingMessages messages;
        ui::FrmMain w(comm, messages, dir.path(), dir.path());
        w.load();
        w.show();
        ui::Workbench& bench = *w.workbench();
        QTRY_VERIFY_WITH_TIMEOUT(comm.portOpen() && comm.transport()->isOpen(), kWaitMs);

        // What the strip's port item says, in order, each change once.
        QStringList portStates;
        connect(&bench.status, &commands::StripStatus::changed, this,
                [&](commands::StripItem item, const QString& text) {
                    if (item == commands::StripItem::Port)
                        portStates << text;
                });
        QList<Seen> seen;
        connect(&bench, &ui::Workbench::stationReading, this,
                [&](int address, const core::Reading& r) {
                    seen.append({r.time, address, r.verdict});
                });
        const QString csv = dir.filePath("rec.csv");
        QVERIFY(bench.startRecording(csv));

        stripButton(w, "总线轮询")->click();
        auto* view = qobject_cast<ui::BusWindow*>(bench.window("总线轮询"));
        QVERIFY(view);
        QVERIFY(bench.busStations.set(stations));
        control<QLineEdit>(w, "txtTimerSet")->setText("200");
        view->startButton()->click();
        commands::BusPoller& poller = bench.busPoller;
        const auto count = [&](int address, core::Verdict v) {
            return poller.counts(address).count(v);
        };
        for (const auto& s : stations)
            QTRY_VERIFY_WITH_TIMEOUT(count(s.address, core::Verdict::Ok) >= 2, kWaitMs);

        kill();
        for (const auto& s : stations)
            QTRY_VERIFY_WITH_TIMEOUT(count(s.address, core::Verdict::NotSent) >= 3, kWaitMs);
        QVERIFY(poller.running());
        const QString away = bench.status.text(commands::StripItem::Port);
        QVERIFY2(away.contains("已断开，正在重试："), qPrintable(away));
        QCOMPARE(bench.status.tone(commands::StripItem::Port), commands::StripTone::Fault);
        if (serialLine) {
            // The reason whole, as the line gave it, and the strip shows it all.
            const QString reason = comm.lastError();
            QVERIFY2(reason.endsWith(u')'), qPrintable(reason));
            QVERIFY2(away.endsWith(reason), qPrintable(away));
            auto* label = w.strip()->findChild<ui::StripLabel*>("stripPort");
            QVERIFY(label);
            QTRY_COMPARE(label->shownText(), label->text());
            QVERIFY2(label->geometry().right() <= w.strip()->width(),
                     qPrintable(QStringLiteral("%1 > %2")
                                    .arg(label->geometry().right())
                                    .arg(w.strip()->width())));
            // The window's own query finds the port closed, as specified.
            control<QPushButton>(w, "comDoOnce")->click();
            QTRY_VERIFY(messages.texts().contains(
                QCoreApplication::translate("commands", commands::kPortClosedMessage)));
        }

        QVERIFY(bringBack());
        const QDateTime back = QDateTime::currentDateTime();
        const qsizetype before = seen.size();
        for (const auto& s : stations)
            QTRY_VERIFY_WITH_TIMEOUT(count(s.address, core::Verdict::Ok) >= 5, kWaitMs);
        // The strip said the line was back, then, once it answered, open.
        QTRY_VERIFY(bench.status.text(commands::StripItem::Port).contains("已打开"));
        QCOMPARE(bench.status.tone(commands::StripItem::Port), commands::StripTone::Normal);
        view->stopButton()->click();
        QTRY_VERIFY(!poller.running());
        bench.stopRecording();
        QVERIFY2(!view->stateLabel()->text().contains("轮询已停止："),
                 qPrintable(view->stateLabel()->text()));

        // Readings again within a second of the line's return.
        const auto again = std::find_if(seen.begin() + before, seen.end(), [](const Seen& s) {
            return s.verdict == core::Verdict::Ok;
        });
        QVERIFY(again != seen.end());
        QVERIFY2(back.msecsTo(again->time) <= 1000,
                 qPrintable(QStringLiteral("%1 ms").arg(back.msecsTo(again->time))));

        // The loss and the return told once each.
        QCOMPARE(portStates.filter("已断开，正在重试").size(), 1);
        QCOMPARE(portStates.filter("已恢复").size(), 1);

        // One outcome per station a round, in order, ok, then not sent, then
        // ok: nothing else counted, and the recording has the same rows.
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList rows =
            QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        rows.removeFirst();
        QCOMPARE(rows.size(), seen.size());
        QStringList verdicts;
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].address, stations[i % stations.size()].address);
            QCOMPARE(rows[i].section(u',', 1, 1).toInt(), seen[i].address);
            QCOMPARE(rows[i].section(u',', 6, 6), core::verdictWord(seen[i].verdict));
            verdicts << core::verdictWord(seen[i].verdict);
        }
        const qsizetype lost = verdicts.indexOf("not sent");
        const qsizetype resumed = verdicts.indexOf("ok", lost);
        QVERIFY(lost > 0 && resumed > lost);
        for (qsizetype i = 0; i < verdicts.size(); ++i)
            QVERIFY2(verdicts[i] == (i < lost || i >= resumed ? "ok" : "not sent"),
                     qPrintable(verdicts.join(u' ')));
    }

    // Over TCP the port stays open while the gateway is away: the window's
    // own poll (循环) goes on, each poll recorded not sent, and reads again
    // once the gateway is back.
    void windowPollOverTcpRidesOut() {
        ModbusServer server;
        QVERIFY(server.running());
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("ports"));
        QVERIFY(writeFile(dir.filePath("comm.set"), "1,9600\r\n"));
        QVERIFY(writeFile(dir.filePath("ports/COM1"), server.url().toUtf8() + '\n'));
        serial::CommControl comm(serial::PortMap(dir.path()),
                                 serial::TransportSources{serial::tcpLinked()});
        RecordingMessages messages;
        ui::FrmMain w(comm, messages, dir.path(), dir.path());
        w.load();
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(comm.portOpen() && comm.transport()->isOpen(), kWaitMs);
        QStringList verdicts;
        connect(w.workbench(), &ui::Workbench::reading, this,
                [&](const core::Reading& r) { verdicts << core::verdictWord(r.verdict); });
        control<QLineEdit>(w, "txtTimerSet")->setText("100");
        control<QPushButton>(w, "cmdOneM")->click();
        QTRY_VERIFY_WITH_TIMEOUT(verdicts.count("ok") >= 2, kWaitMs);
        server.kill();
        QTRY_VERIFY_WITH_TIMEOUT(verdicts.count("not sent") >= 3, kWaitMs);
        QVERIFY(server.restart());
        const qsizetype okBefore = verdicts.count("ok");
        QTRY_VERIFY_WITH_TIMEOUT(verdicts.count("ok") >= okBefore + 2, kWaitMs);
        control<QPushButton>(w, "cmdStopOnce")->click();
        QVERIFY(messages.boxes.isEmpty());
        // ok, not sent through the outage, ok again: nothing else.
        const qsizetype lost = verdicts.indexOf("not sent");
        const qsizetype resumed = verdicts.indexOf("ok", lost);
        QVERIFY(lost > 0 && resumed > lost);
        for (qsizetype i = 0; i < verdicts.size(); ++i)
            QVERIFY2(verdicts[i] == (i < lost || i >= resumed ? "ok" : "not sent"),
                     qPrintable(verdicts.join(u' ')));
    }
};

QTEST_MAIN(TestBusOutage)
#include "tst_busoutage.moc"
