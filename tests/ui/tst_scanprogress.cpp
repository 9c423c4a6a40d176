// SPDX-License-Identifier: GPL-3.0-or-later
// How far a bus scan got and what it found, on sensorsim. The command line:
// on a terminal (its stderr on a pseudo-terminal of the test's own) a
// progress line per address and rate with the count found, each overwriting
// the last and cleared at the end; nothing of it in a pipe or with --json.
// The window: the scan's result table saved as CSV.
#include "clirun.h"
#include "filelines.h"
#include "livewindow.h"
#include "ptypair.h"
#include "ui/scanwindow.h"
#include "ui/strip.h"
#include "ui/workbench.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

const QByteArray kClearLine = "\r\033[K";

struct TerminalRun {
    Run run;             // its err stays empty: stderr went to the terminal
    QByteArray terminal; // what arrived on the master side
};

// The tool with its stderr on the slave side of a pseudo-terminal and its
// stdout on a pipe, as in a shell whose output goes to a file.
TerminalRun runOnTerminal(Bench& bench, const QStringList& args) {
    TerminalRun t;
    PtyPair pty;
    if (!pty.isValid())
        return t;
    QProcess p;
    p.setStandardErrorFile(pty.slavePath());
    bench.start(p, args);
    QElapsedTimer clock;
    clock.start();
    // Read along, so that the tool never waits on a full terminal.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        p.waitForFinished(20);
        t.terminal += pty.read(0, 0);
    }
    if (p.state() == QProcess::NotRunning && p.error() != QProcess::FailedToStart) {
        t.run.finished = true;
        t.run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        t.run.out = QString::fromUtf8(p.readAllStandardOutput());
    }
    t.terminal += pty.read(0, 0);
    return t;
}

// The progress lines in the order shown, each without the escape that
// clears the line before it.
QStringList progressLines(const QByteArray& terminal) {
    QStringList shown;
    for (const QByteArray& piece : terminal.split('\r'))
        if (piece.startsWith("\033[K") && piece.size() > 3)
            shown << QString::fromUtf8(piece.mid(3));
    return shown;
}

ui::ScanWindow* openScanWindow(ui::FrmMain& w) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == "总线扫描") {
            b->click();
            return qobject_cast<ui::ScanWindow*>(w.workbench()->window("总线扫描"));
        }
    return nullptr;
}

} // namespace

class TestScanProgress : public QObject {
    Q_OBJECT
private slots:
    void terminalShowsProgressPerRate_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("results");
        QTest::addRow("one rate, found on the way")
            << QStringList{"--address", "3"} << QStringList{"scan", "--from", "1", "--to", "5"}
            << QStringList{"scan 9600: 1/5, 0 found", "scan 9600: 2/5, 0 found",
                           "scan 9600: 3/5, 1 found", "scan 9600: 4/5, 1 found",
                           "scan 9600: 5/5, 1 found"}
            << 1;
        QTest::addRow("part of the range")
            << QStringList{"--address", "9"} << QStringList{"scan", "--from", "8", "--to", "10"}
            << QStringList{"scan 9600: 1/3, 0 found", "scan 9600: 2/3, 1 found",
                           "scan 9600: 3/3, 1 found"}
            << 1;
        // Found by the address query after the range at 9600: counted from
        // there on.
        QTest::addRow("two rates")
            << QStringList{"--address", "30"}
            << QStringList{"scan", "--to", "3", "--bauds", "9600,19200"}
            << QStringList{"scan 9600: 1/3, 0 found",  "scan 9600: 2/3, 0 found",
                           "scan 9600: 3/3, 0 found",  "scan 19200: 1/3, 1 found",
                           "scan 19200: 2/3, 1 found", "scan 19200: 3/3, 1 found"}
            << 2;
    }
    void terminalShowsProgressPerRate() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(QStringList, shown);
        QFETCH(int, results);
        Bench b(simArgs);
        QVERIFY(b.ok());
        const TerminalRun t = runOnTerminal(b, args);
        QVERIFY(t.run.finished);
        QCOMPARE(t.run.code, 0);
        QCOMPARE(progressLines(t.terminal), shown);
        // Cleared at the end: the shell's prompt starts on an empty line.
        QVERIFY2(t.terminal.endsWith(kClearLine), t.terminal.right(40).toHex(' ').constData());
        // Nothing but the progress on the terminal; the results on stdout.
        QVERIFY(!t.terminal.contains('\n'));
        QCOMPARE(lines(t.run.out).size(), results);
    }

    // A warning on the terminal during the scan stands on a line of its own.
    void warningClearsTheProgressLine() {
        Bench b({"--address", "3", "--also-address", "7"});
        QVERIFY(b.ok());
        const TerminalRun t = runOnTerminal(b, {"scan", "--from", "1", "--to", "4"});
        QCOMPARE(t.run.code, 0);
        const qsizetype warning = t.terminal.indexOf("warning: the address query");
        QVERIFY2(warning > 0, t.terminal.constData());
        QVERIFY(t.terminal.left(warning).endsWith(kClearLine));
        QCOMPARE(progressLines(t.terminal.left(warning)).last(), "scan 9600: 4/4, 1 found");
    }

    void noProgressInAPipeOrWithJson() {
        Bench b({"--address", "3"});
        QVERIFY(b.ok());
        const Run piped = b.run({"scan", "--from", "1", "--to", "5"});
        QCOMPARE(piped.code, 0);
        QVERIFY(piped.out.startsWith(u"address 3  baud 9600  ok"));
        QVERIFY2(piped.err.isEmpty(), qPrintable(piped.err));

        const TerminalRun json = runOnTerminal(b, {"--json", "scan", "--from", "1", "--to", "5"});
        QVERIFY(json.run.finished);
        QCOMPARE(json.run.code, 0);
        QCOMPARE(jsonLine(json.run.out.trimmed())["address"].toInt(), 3);
        QVERIFY2(json.terminal.isEmpty(), json.terminal.constData());
    }

    void windowSavesTheResultAsCsv() {
        LiveWindow live;
        QString why;
        QVERIFY2(live.start({"--address", "3", "--values", "100,20,50,1", "--also-address", "7",
                             "--also-values", "200,21.5,51,2"},
                            &why),
                 qPrintable(why));
        live.w->show();
        ui::ScanWindow* scan = openScanWindow(*live.w);
        QVERIFY(scan);
        QVERIFY(!scan->saveButton()->isEnabled()); // nothing scanned yet
        scan->toBox()->setValue(8);
        scan->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
        QCOMPARE(scan->table()->rowCount(), 2);
        QVERIFY(scan->saveButton()->isEnabled());

        QTemporaryDir dir;
        QString asked;
        QString answer = dir.filePath("scan.csv");
        live.w->workbench()->desk.askSaveFileName = [&](const QString&, const QString& suggested,
                                                        const QString& filter) {
            asked = suggested + u'|' + filter;
            return answer;
        };
        scan->saveButton()->click();
        QVERIFY2(asked.contains(u"sensortool-scan-") && asked.endsWith(u"(*.csv)"),
                 qPrintable(asked));
        QList<QByteArray> rows = fileLines(answer);
        QCOMPARE(rows.size(), 1 + 2); // the header, one row per responder
        QCOMPARE(rows[0], "address,baud,verdict,illuminance,temperature,humidity,wind,rtt_ms,"
                          "warning,via_address_query,late\r");
        const QList<QByteArray> expected = {"3,9600,ok,100,20,50,1,", "7,9600,ok,200,21.5,51,2,"};
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(rows[i + 1].startsWith(expected[i]), rows[i + 1].constData());
            const QList<QByteArray> fields = rows[i + 1].chopped(1).split(',');
            QCOMPARE(fields.size(), 11);
            bool isNumber = false;
            QVERIFY(fields[7].toDouble(&isNumber) > 0 && isNumber); // the round trip
            QCOMPARE(fields.mid(8), QList<QByteArray>({"", "false", "false"}));
        }
        QVERIFY(live.messages.boxes.isEmpty());

        // A folder that is not there: a message box with the reason, no file.
        answer = dir.filePath("missing/scan.csv");
        scan->saveButton()->click();
        QCOMPARE(live.messages.boxes.size(), 1);
        QVERIFY2(live.messages.boxes[0].text.contains(answer),
                 qPrintable(live.messages.boxes[0].text));
        QVERIFY(!QFile::exists(answer));

        // Cancelled: nothing written, nothing said.
        answer.clear();
        scan->saveButton()->click();
        QCOMPARE(live.messages.boxes.size(), 1);
    }

    // The remarks of the table's last column, as fields of their own.
    void windowCsvCarriesTheRemarks_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QList<QByteArray>>("remarks");
        QTest::addRow("found by the address query")
            << QStringList{"--address", "30"} << 1 << 3 << QByteArray("30")
            << QList<QByteArray>{"", "true", "false"};
        QTest::addRow("two sensors at one address")
            << QStringList{"--address", "4", "--also-address", "4"} << 3 << 5 << QByteArray("4")
            << QList<QByteArray>{"replies garbled — two sensors may share this address", "false",
                                 "false"};
    }
    void windowCsvCarriesTheRemarks() {
        QFETCH(QStringList, simArgs);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QByteArray, address);
        QFETCH(QList<QByteArray>, remarks);
        LiveWindow live;
        QString why;
        QVERIFY2(live.start(simArgs, &why), qPrintable(why));
        live.w->show();
        ui::ScanWindow* scan = openScanWindow(*live.w);
        QVERIFY(scan);
        scan->fromBox()->setValue(from);
        scan->toBox()->setValue(to);
        scan->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
        QCOMPARE(scan->table()->rowCount(), 1);
        QTemporaryDir dir;
        live.w->workbench()->desk.askSaveFileName = [&](const QString&, const QString&,
                                                        const QString&) {
            return dir.filePath("scan.csv");
        };
        scan->saveButton()->click();
        const QList<QByteArray> rows = fileLines(dir.filePath("scan.csv"));
        QCOMPARE(rows.size(), 2);
        const QList<QByteArray> fields = rows[1].chopped(1).split(',');
        QCOMPARE(fields.size(), 11);
        QCOMPARE(fields[0], address);
        QCOMPARE(fields.mid(8), remarks);
    }
};

QTEST_MAIN(TestScanProgress)
#include "tst_scanprogress.moc"
