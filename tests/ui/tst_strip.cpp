// SPDX-License-Identifier: GPL-3.0-or-later
// The strip below the window and what it opens: the verdict of each exchange
// in words (red when it failed) while the value boxes decode as they always
// did, the counters, the port's state, the traffic monitor window, the
// traffic log, the trend chart and the recording, on the fake serial control
// and on sensorsim.
#include "control.h"
#include "core/frames.h"
#include "hexbytes.h"
#include "livewindow.h"
#include "record/csvwriter.h"
#include "ui/commandline.h"
#include "ui/strip.h"
#include "ui/trafficwindow.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using commands::StripItem;
using commands::StripTone;

namespace {

// Upper limit for the waiting checks. They go on as soon as their condition holds, so a generous
// limit costs time in a failing run and not in a passing one.
constexpr int kWaitMs = 5000;

// The sample reply's data, and what the value boxes make of it.
const char* const kData = "01 03 08 12 44 09 E2 13 88 00 73";
// The eight data bytes after address, function and byte count are four big-endian registers:
// 0x1244 = 4676 is shown as it is, the other three divided by 100 without trailing zeros: 0x09E2 =
// 2530 gives 25.3, 0x1388 = 5000 gives 50, 0x0073 = 115 gives 1.15.
const QStringList kDecoded = {"4676", "25.3", "50", "1.15"};
// What the boxes of a fresh window hold as long as no reply has been decoded into them.
const QStringList kUntouched = {"0", "0", "0", "0"};

// Matches the exact visible text, so the label has to be given in the language the window runs in.
// Null when no button bears it.
QToolButton* stripButton(ui::FrmMain& w, const QString& text) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The boxes' texts in the order controls() lists them, which has to be the register order for the
// comparison with kDecoded to hold.
QStringList values(const ui::FrmMain& w) {
    QStringList v;
    for (QLineEdit* box : controls<QLineEdit>(w, "txtValue"))
        v << box->text();
    return v;
}

// A file that cannot be opened gives an empty list, just like an empty one, so a waiting check can
// call this repeatedly before the file has been written.
QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // Text that ends in a line break splits into one empty piece too many: "a\nb\n" gives three
    // pieces, of which two are lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The widgets each repaint of a window paints, one list per UpdateRequest.
class RepaintLog : public QObject {
public:
    // Installed on the application and not on the window, because paint events go to the child
    // widgets themselves and a filter on the window would miss them.
    explicit RepaintLog(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~RepaintLog() override { qApp->removeEventFilter(this); }
    // The repaints that painted `name`, and of those the ones that also
    // painted `other`.
    std::pair<int, int> painted(const QString& name, const QString& other) const {
        int n = 0, with = 0;
        for (const QStringList& r : m_repaints) {
            if (!r.contains(name))
                continue;
            ++n;
            // Adds 1 or 0, so the second count is at most the first.
            with += r.contains(other);
        }
        return {n, with};
    }

protected:
    // An UpdateRequest to the watched window opens a new list, and the paint events that follow
    // are noted in it by object name until the next request. Paints before the first request
    // belong to no list and are dropped.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && watched == m_window)
            m_repaints.append(QStringList());
        else if (event->type() == QEvent::Paint && !m_repaints.isEmpty())
            m_repaints.last().append(watched->objectName());
        // Only listens: returning true would keep the event from its receiver, and nothing would
        // be painted.
        return false;
    }

private:
    QWidget* m_window;
    QList<QStringList> m_repaints;
};

} // namespace

// Qt Test runs init() and cleanup() around each test and each data row, so every row starts with a
// new window, an open fake port and counters at zero. Most tests send with query() and then wait
// for the strip, which follows with a delay. The tests on sensorsim drop the fixture first and
// work on a LiveWindow of their own, so the helpers that go through `f` must not be used there.
class TestStrip : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    QString stripText(StripItem item) const { return f->w->strip()->label(item)->text(); }
    // The strip's tone reaches the screen as the label's WindowText colour. The value boxes are
    // line edits and carry theirs in the Text role instead.
    QColor stripColour(StripItem item) const {
        return f->w->strip()->label(item)->palette().color(QPalette::WindowText);
    }
    // The click sends the request before it returns, so the reply is delivered to an exchange that
    // is already open. An empty array leaves the request unanswered, which is how the tests bring
    // about a timeout.
    void query(const QByteArray& reply) {
        control<QPushButton>(*f->w, "comDoOnce")->click();
        if (!reply.isEmpty())
            f->comm.deliver(reply);
    }
    // Valid as long as the fixture exists, so not after f.reset().
    ui::Workbench& bench() { return *f->w->workbench(); }

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->startWith(1, 9600);
    }
    // Destroys the window even when the test stopped at a failed check. After a test that reset
    // the fixture itself there is nothing left to do.
    void cleanup() { f.reset(); }

    // Each reply's verdict shows in words, red when it failed; the value boxes
    // decode whatever block reached the receive threshold, as specified, so a
    // corrupted reply still fills them and only the strip tells.
    void verdictOfAReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("ok") << withCrc(kData) << "正常" << false << kDecoded;
        // The length 2 has to be given, since a plain C string would end at its first zero byte
        // and append nothing. The right checksum of this data is 2C C2, so 00 00 does not match.
        QTest::newRow("bad crc") << hexBytes(kData).append("\x00\x00", 2) << "校验错" << true
                                 << kDecoded;
        // The checksum is right and only the station differs: the query went to station 1 and the
        // answer names station 2.
        QTest::newRow("another station")
            << withCrc("02 03 08 12 44 09 E2 13 88 00 73") << "地址不符" << true << kDecoded;
        // An exception reply repeats the function code with its top bit set, 03 becoming 83,
        // followed by the exception code. With the checksum it is five bytes long and carries no
        // registers.
        QTest::newRow("exception 02") << withCrc("01 83 02") << "异常 02" << true << kUntouched;
        // Eight bytes of the thirteen a full reply has: three of header, eight of data and two of
        // checksum.
        QTest::newRow("short") << hexBytes("01 03 08 12 44 09 E2 13") << "短帧" << true
                               << kUntouched;
    }
    void verdictOfAReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, verdict);
        QFETCH(bool, failed);
        QFETCH(QStringList, boxes);
        query(reply);
        // Waits because the strip publishes in batches. By the time the verdict shows, the boxes
        // have long been filled and are compared without a wait.
        QTRY_COMPARE_WITH_TIMEOUT(stripText(StripItem::Verdict), verdict, kWaitMs);
        QCOMPARE(stripColour(StripItem::Verdict), failed ? QColor(Qt::red) : QColor(0, 128, 0));
        QCOMPARE(values(*f->w), boxes);
        // A failed exchange is told in the strip alone, without a message box to interrupt the
        // user.
        QVERIFY(f->messages.boxes.isEmpty());
    }

    // A poll that gets nothing is a timeout once the response timeout has
    // passed, not before, and the strip says so soon after.
    void noReplyIsATimeoutWithinTheResponseTimeout() {
        // Pins the default that the time bounds below are built on.
        QCOMPARE(bench().monitor.engine().responseTimeoutMs(), 1000);
        QElapsedTimer clock;
        // Started before the click, so the measured time covers the whole response timeout and the
        // lower bound cannot fail by a late start.
        clock.start();
        query({});
        QTRY_COMPARE_WITH_TIMEOUT(stripText(StripItem::Verdict), QString("超时"), kWaitMs);
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        // The timeout itself, one publishing interval until the strip shows it, and 400 ms to
        // spare for a busy machine.
        QVERIFY2(clock.elapsed() < 1000 + commands::StripStatus::kPublishMs + 400,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(stripColour(StripItem::Verdict), QColor(Qt::red));
        // Kinds of failure that have not occurred are left out, and without a reply there is no
        // round trip to show.
        QCOMPARE(stripText(StripItem::Counters), QString("应答 0 · 超时 1"));
        // The specified window still shows only its red boxes.
        QCOMPARE(control<QLineEdit>(*f->w, "txtValue", 0)->palette().color(QPalette::Text),
                 QColor(Qt::red));
    }

    void countersOfMixedExchanges() {
        bench().setResponseTimeoutMs(50);
        query(withCrc(kData));
        // Each query waits until the one before has been counted, so that the three exchanges do
        // not run into each other.
        QTRY_COMPARE_WITH_TIMEOUT(bench().monitor.stats().total().requests, qint64(1), kWaitMs);
        query({});
        QTRY_COMPARE_WITH_TIMEOUT(bench().monitor.stats().total().requests, qint64(2), kWaitMs);
        query(hexBytes(kData).append("\x00\x00", 2));
        // The measured round trip differs from run to run, so only the text before it and the unit
        // after it are compared.
        QTRY_VERIFY_WITH_TIMEOUT(
            stripText(StripItem::Counters).startsWith("应答 1 · 超时 1 · 校验错 1 · 往返 "),
            kWaitMs);
        QVERIFY(stripText(StripItem::Counters).endsWith(" ms"));
    }

    void portState_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fault");
        QTest::newRow("opened") << 0 << "COM1 已打开 9600" << false;
        QTest::newRow("did not open") << 1 << "COM1 未打开：busy" << true;
        QTest::newRow("lost") << 2 << "COM1 已断开：busy" << true;
    }
    // The steps build on each other: 0 keeps the port init() opened, 1 makes a new opening fail,
    // and 2 goes through that failure, opens the port again and then loses it.
    void portState() {
        QFETCH(int, how);
        QFETCH(QString, text);
        QFETCH(bool, fault);
        if (how >= 1) {
            // Opening fails with the reason "busy"; the port switch tries again.
            f->comm.setPortOpen(false);
            f->comm.deviceAvailable = false;
            pick(control<ui::ListBox>(*f->w, "Combo1"), 0);
        }
        if (how == 2) {
            f->comm.deviceAvailable = true;
            pick(control<ui::ListBox>(*f->w, "Combo1"), 0);
            // The loss must hit a port the strip already shows as open. Otherwise the text of the
            // failed opening could still be standing there.
            QTRY_VERIFY_WITH_TIMEOUT(stripText(StripItem::Port).contains("已打开"), kWaitMs);
            f->comm.raiseEvent(serial::kEvPortLost);
        }
        QTRY_COMPARE_WITH_TIMEOUT(stripText(StripItem::Port), text, kWaitMs);
        // An open port is the normal state and stays black, unlike a good verdict, which is green.
        QCOMPARE(stripColour(StripItem::Port), fault ? QColor(Qt::red) : QColor(Qt::black));
    }

    // Changes are published as one batch at most every kPublishMs, and only
    // when a text or its colour changed.
    void publishesChangesAtMostTenTimesASecond() {
        commands::StripStatus& status = bench().status;
        status.publish(); // what start-up changed
        QSignalSpy changed(&status, &commands::StripStatus::changed);
        // The loop does not return to the event loop, so all fifty changes fall into one interval.
        // One signal is expected, carrying the last text, 49.
        for (int i = 0; i < 50; ++i)
            status.set(StripItem::Recording, QString::number(i));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, kWaitMs);
        QCOMPARE(changed[0].at(1).toString(), QString("49"));
        QCOMPARE(stripText(StripItem::Recording), QString("49"));
        // The same text and tone again is no change. publish() is called directly, so that the
        // missing signal can be checked at once without waiting for an interval.
        status.set(StripItem::Recording, "49");
        status.publish();
        QCOMPARE(changed.size(), 1);

        // Changed again at once after each batch: the batches come no faster.
        int n = 0;
        // Every batch causes the next one from within its own signal, and the running number makes
        // each text differ from the last, as an equal one would not be published.
        connect(&status, &commands::StripStatus::changed, this,
                [&] { status.set(StripItem::Recording, QStringLiteral("again %1").arg(++n)); });
        QElapsedTimer clock;
        clock.start();
        status.set(StripItem::Recording, "go");
        // One batch is already counted from above, so seven means six new ones. The first of them
        // may come at once, which leaves five full intervals between the six.
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 7, kWaitMs);
        QVERIFY2(clock.elapsed() >= 5 * commands::StripStatus::kPublishMs,
                 qPrintable(QString::number(clock.elapsed())));
        // The lambda refers to the local `n`, while the status and the test object both outlive
        // this function. Left connected, a later batch would write to a variable that is gone.
        disconnect(&status, nullptr, this, nullptr);
    }

    // While polling, fast or every few hundred ms, the counters are painted
    // in the repaint a query makes anyway (the poll count, the red values),
    // not in one of their own after each exchange closes.
    void countersArePaintedWithTheQueries_data() {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("repaints");
        QTest::newRow("every 50 ms") << "50" << 12;
        QTest::newRow("every 400 ms") << "400" << 6;
    }
    void countersArePaintedWithTheQueries() {
        QFETCH(QString, interval);
        QFETCH(int, repaints);
        // Takes down the window on the fake control before the one on sensorsim starts.
        f.reset();
        LiveWindow live;
        QString why;
        QVERIFY2(live.start(kPinnedSensor, &why), qPrintable(why));
        ui::FrmMain& w = *live.w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        control<QLineEdit>(w, "txtTimerSet")->setText(interval);
        control<QPushButton>(w, "cmdOneM")->click();
        // Start-up's batches (the port, the first verdict) are out of the way.
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(w, "lblErrCounter")->text().toInt() >= 3, kWaitMs);
        // Created only now, so that the repaints of start-up are not in its lists.
        RepaintLog log(&w);
        const QString counters = w.strip()->label(StripItem::Counters)->objectName();
        // Six repaints at 400 ms take about 2.4 s even when nothing is late, hence a longer limit
        // than kWaitMs.
        QTRY_VERIFY_WITH_TIMEOUT(log.painted(counters, "lblCounter").first >= repaints, 10000);
        control<QPushButton>(w, "cmdStopOnce")->click();
        // Three quarters of the counters' repaints must also have painted the poll count: 9 of 12,
        // or with whole-number division 4 of 6.
        const auto [n, withQuery] = log.painted(counters, "lblCounter");
        // A late poll tick on a busy machine lets a batch go alone.
        QVERIFY2(withQuery >= n * 3 / 4,
                 qPrintable(QStringLiteral("%1 of %2 with a query").arg(withQuery).arg(n)));
        QVERIFY(live.messages.boxes.isEmpty());
    }

    void shortcutsOpenTheWindows_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("traffic monitor") << "通信监视" << int(Qt::Key_M);
        QTest::newRow("trend") << "趋势" << int(Qt::Key_T);
    }
    void shortcutsOpenTheWindows() {
        QFETCH(QString, button);
        QFETCH(int, key);
        // This call puts the trend button into the strip, so it has to come before the button or
        // its shortcut is used.
        ui::addTrendWindow(bench());
        f->w->show();
        // Shortcuts act in the active window only, so the key press has to wait for the
        // activation.
        QApplication::setActiveWindow(f->w.get());
        QVERIFY(QTest::qWaitForWindowActive(f->w.get()));
        // The window is created on first use; until then the lookup by button text gives null.
        QVERIFY(!bench().window(button));
        QTest::keyClick(f->w.get(), Qt::Key(key), Qt::ControlModifier);
        // A shortcut clicks its button as a mouse would, after showing it pressed.
        QTRY_VERIFY(bench().window(button));
        QWidget* opened = bench().window(button);
        QTRY_VERIFY(opened->isVisible());
        // Closed and opened again: the same window, with what it had gathered.
        opened->close();
        stripButton(*f->w, button)->click();
        // The same pointer shows that closing hid the window instead of deleting it.
        QCOMPARE(bench().window(button), opened);
        QVERIFY(opened->isVisible());
    }

    void trendWindowGetsTheReadings() {
        ui::addTrendWindow(bench());
        stripButton(*f->w, "趋势")->click();
        auto* trend = qobject_cast<ui::TrendWindow*>(bench().window("趋势"));
        QVERIFY(trend);
        query(withCrc(kData));
        // One good reply makes one reading in the store.
        QTRY_COMPARE_WITH_TIMEOUT(trend->store().size(), qsizetype(1), kWaitMs);
    }

    void monitorWindowFiltersAndCopies() {
        bench().setResponseTimeoutMs(50);
        stripButton(*f->w, "通信监视")->click();
        auto* monitor = qobject_cast<ui::TrafficWindow*>(bench().window("通信监视"));
        QVERIFY(monitor);
        query(withCrc(kData));
        QTRY_COMPARE_WITH_TIMEOUT(bench().monitor.stats().total().requests, qint64(1), kWaitMs);
        query(hexBytes(kData).append("\x00\x00", 2));
        // Each exchange takes two rows, one for the request and one for what came of it, so two
        // exchanges make four.
        QTRY_COMPARE_WITH_TIMEOUT(monitor->table()->model()->rowCount(), 4, kWaitMs);
        monitor->failuresButton()->click();
        // A failed exchange keeps its request next to the bad reply, so the filter leaves two rows
        // and not one.
        QCOMPARE(monitor->table()->model()->rowCount(), 2);
        monitor->table()->selectAll();
        monitor->copySelection();
        const QStringList copied = QApplication::clipboard()->text().split('\n');
        // Two rows, each ended by a line break, and the empty piece after the last break.
        QCOMPARE(copied.size(), 3);
        QVERIFY(copied[0].contains("\t发\t01 03 00 00 00 04 44 09\t"));
        QVERIFY(copied[1].contains("\t收\t01 03 08 12 44 09 E2 13 88 00 73 00 00\t校验错\t"));

        // Paused, new frames wait; continued, they show.
        monitor->failuresButton()->click();
        monitor->pauseButton()->click();
        QCOMPARE(monitor->pauseButton()->text(), QString("继续"));
        query({});
        QTRY_COMPARE_WITH_TIMEOUT(bench().monitor.stats().total().requests, qint64(3), kWaitMs);
        // Hands over whatever traffic is still waiting. The row count staying at 4 is then the
        // work of the pause and not of a batch that has yet to come.
        bench().traffic.flush();
        QCOMPARE(monitor->table()->model()->rowCount(), 4);
        monitor->pauseButton()->click();
        // The unanswered query adds its request and its timeout, 4 + 2 = 6, and they show at once
        // without another wait.
        QCOMPARE(monitor->table()->model()->rowCount(), 6);
    }

    // Until the monitor first opens its history is kept small; what it held
    // shows when it opens, and from then on it keeps up to the full bound.
    void theHistoryIsSmallUntilTheMonitorOpens() {
        QCOMPARE(bench().traffic.capacity(), ui::TrafficModel::kUnopenedCapacity);
        query(withCrc(kData));
        QTRY_COMPARE_WITH_TIMEOUT(bench().monitor.stats().total().requests, qint64(1), kWaitMs);
        // Brings the waiting frames into the model before the monitor exists, so the rows found
        // after opening come from the small history.
        bench().traffic.flush();
        QTRY_COMPARE_WITH_TIMEOUT(bench().traffic.rowCount(), 2, kWaitMs);
        stripButton(*f->w, "通信监视")->click();
        auto* monitor = qobject_cast<ui::TrafficWindow*>(bench().window("通信监视"));
        QVERIFY(monitor);
        QCOMPARE(bench().traffic.capacity(), ui::TrafficModel::kDefaultCapacity);
        QCOMPARE(monitor->table()->model()->rowCount(), 2);
    }

    void saveAsTextWritesTheTrafficLogLines() {
        stripButton(*f->w, "通信监视")->click();
        auto* monitor = qobject_cast<ui::TrafficWindow*>(bench().window("通信监视"));
        query(withCrc(kData));
        QTRY_COMPARE_WITH_TIMEOUT(monitor->table()->model()->rowCount(), 2, kWaitMs);
        const QString path = f->dir.filePath("saved.txt");
        // Stands in for the file dialog, which would otherwise block the test until someone
        // answered it.
        bench().desk.askSaveFileName = [&](const QString&, const QString&, const QString&) {
            return path;
        };
        monitor->saveAsText();
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 2);
        // The saved text has the traffic log's own words, TX, RX and ok, where the table shows
        // Chinese ones.
        QVERIFY(lines[0].contains("\tTX\t01 03 00 00 00 04 44 09\t-\t"));
        QVERIFY(lines[1].contains("\tRX\t01 03 08 12 44 09 E2 13 88 00 73 2C C2\tok\t"));
        // readLines() dropped the final line break, so it is put back before the whole file is
        // compared.
        QCOMPARE(lines.join('\n') + '\n', bench().traffic.logText());
    }

    void trafficLogSwitchInTheMonitorWindow() {
        stripButton(*f->w, "通信监视")->click();
        auto* monitor = qobject_cast<ui::TrafficWindow*>(bench().window("通信监视"));
        const QString path = f->dir.filePath("traffic.log");
        bench().desk.askSaveFileName = [&](const QString&, const QString&, const QString&) {
            return path;
        };
        monitor->logButton()->click();
        QVERIFY(bench().trafficLog.isOpen());
        QVERIFY(monitor->logButton()->isChecked());
        query(withCrc(kData));
        QTRY_COMPARE_WITH_TIMEOUT(readLines(path).size(), 2, kWaitMs);
        QVERIFY(readLines(path)[1].contains("\tRX\t01 03 08 12 44 09 E2 13 88 00 73 2C C2\tok\t"));
        monitor->logButton()->click();
        QVERIFY(!bench().trafficLog.isOpen());
        query(withCrc(kData));
        // Waits until the second exchange is over. Without that, an unchanged line count could
        // merely mean that nothing had happened yet.
        QTRY_COMPARE_WITH_TIMEOUT(bench().monitor.stats().total().requests, qint64(2), kWaitMs);
        QCOMPARE(readLines(path).size(), 2);
    }

    // sensortool --traffic-log on a file it cannot write: a message that says
    // so, and the window works on without the log.
    void unwritableTrafficLogIsToldAndTheWindowGoesOn() {
        // The folders in the path do not exist, so the file cannot be created, whoever runs the
        // test.
        const ui::StartOptions options = ui::parseStartOptions(
            {"sensortool", "--traffic-log", f->dir.filePath("missing/folder/traffic.log")});
        QCOMPARE(options.trafficLog, f->dir.filePath("missing/folder/traffic.log"));
        QVERIFY(!bench().startTrafficLog(options.trafficLog));
        QCOMPARE(f->messages.boxes.size(), 1);
        QVERIFY(f->messages.boxes[0].text.startsWith("无法写入通信记录文件 " + options.trafficLog));
        QCOMPARE(f->messages.boxes[0].icon, commands::MessageIcon::Warning);
        f->w->show();
        query(withCrc(kData));
        // Needs no wait: the boxes are filled while the reply is being delivered, and only the
        // strip follows later.
        QCOMPARE(values(*f->w), kDecoded);
        QTRY_COMPARE_WITH_TIMEOUT(stripText(StripItem::Verdict), QString("正常"), kWaitMs);
    }

    void helpAndVersionOfTheProgram_data() {
        QTest::addColumn<QString>("option");
        // Text the output must contain, not the whole of it. The row for the settings folder
        // includes the line break, so the printed path has to end there.
        QTest::addColumn<QString>("printed");
        QTest::newRow("help") << "--help"
                              << "--traffic-log <FILE>";
        QTest::newRow("version") << "--version" << SENSORTOOL_VERSION;
        // A copy in a writable folder of its own keeps its settings beside itself.
        QTest::newRow("settings folder")
            << "--settings-dir" << QFileInfo(SENSORTOOL_PATH).absolutePath() + "\n";
    }
    // They answer without a window system: no display, and the X11 platform asked for.
    void helpAndVersionOfTheProgram() {
        QFETCH(QString, option);
        QFETCH(QString, printed);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // The xcb platform cannot start without a display. A program that set up its windows
        // before looking at these options would end with an error and not with exit code 0.
        env.insert("QT_QPA_PLATFORM", "xcb");
        tool.setProcessEnvironment(env);
        tool.start(SENSORTOOL_PATH, {option});
        QVERIFY(tool.waitForFinished(kWaitMs));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(tool.readAllStandardOutput().contains(printed.toUtf8()), qPrintable(printed));
    }

    void responseTimeoutIsKeptInThePreferences() {
        stripButton(*f->w, "通信监视")->click();
        auto* monitor = qobject_cast<ui::TrafficWindow*>(bench().window("通信监视"));
        QCOMPARE(monitor->timeoutBox()->value(), 1000);
        monitor->timeoutBox()->setValue(300);
        // The new value applies to the running engine at once, without a restart.
        QCOMPARE(bench().monitor.engine().responseTimeoutMs(), 300);
        QSettings prefs(f->dir.filePath("sensortool.ini"), QSettings::IniFormat);
        QCOMPARE(prefs.value(ui::Workbench::kTimeoutKey).toInt(), 300);
        // The preference goes to its own ini file; the port settings file keeps its exact bytes.
        QCOMPARE(f->settingsOnDisk(), QByteArray("1,9600\r\n"));
        // The next start reads it back.
        ui::FrmMain again(f->comm, f->messages, f->dir.path(), f->dir.path());
        // Both windows work on the same fake control, so the port the first one opened is closed
        // before the second loads its settings.
        f->comm.setPortOpen(false);
        again.load();
        QCOMPARE(again.workbench()->monitor.engine().responseTimeoutMs(), 300);
    }

    void recordingThatCannotStartIsToldAndPollingGoesOn() {
        const QString path = f->dir.filePath("missing/folder/rec.csv");
        bench().desk.askSaveFileName = [&](const QString&, const QString&, const QString&) {
            return path;
        };
        QToolButton* record = stripButton(*f->w, "数据记录");
        record->click();
        // Whether the file could be opened is not known when the click returns, so the message is
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(f->messages.boxes.size(), 1, kWaitMs);
        QVERIFY(f->messages.boxes[0].text.startsWith("数据记录失败"));
        QVERIFY(f->messages.boxes[0].text.contains(path));
        QVERIFY(!bench().recorder.isRecording());
        // The switch has to spring back, or it would show a recording that is not running.
        QVERIFY(!record->isChecked());
        QCOMPARE(stripText(StripItem::Recording), QString());
        // Forgets the requests sent so far, so that the count below is this one query's.
        f->comm.written.clear();
        query(withCrc(kData));
        QCOMPARE(f->comm.written.size(), 1);
        QCOMPARE(values(*f->w), kDecoded);
    }

    void cancelledFileChoiceRecordsNothing() {
        // An empty name is what a cancelled dialog returns.
        bench().desk.askSaveFileName = [](const QString&, const QString&, const QString&) {
            return QString();
        };
        QToolButton* record = stripButton(*f->w, "数据记录");
        record->click();
        QVERIFY(!bench().recorder.isRecording());
        QVERIFY(!record->isChecked());
    }

    // End to end on sensorsim, every second reply dropped: the strip's
    // recording writes one row per poll, the failed ones with their verdict
    // and no values, and the rows are the monitor's readings.
    void recordingFromTheStripAgainstSensorsim() {
        f.reset();
        LiveWindow live;
        QString why;
        QVERIFY2(live.start(kPinnedSensor + QStringList{"--drop-every", "2"}, &why),
                 qPrintable(why));
        ui::FrmMain& w = *live.w;
        ui::Workbench& wb = *w.workbench();
        // Shorter than the 250 ms between polls set below, so a dropped reply has become a timeout
        // before the next request is due.
        wb.setResponseTimeoutMs(150);
        const QString path = live.dir.filePath("poll.csv");
        QString suggested;
        wb.desk.askSaveFileName = [&](const QString&, const QString& s, const QString&) {
            suggested = s;
            return path;
        };
        // Collected independently of the recorder, as the yardstick the file is later compared
        // with row by row.
        QList<core::Reading> readings;
        connect(&wb.monitor, &commands::Monitor::reading, this,
                [&](const core::Reading& r) { readings << r; });
        QToolButton* record = stripButton(w, "数据记录");
        record->click();
        QVERIFY(suggested.endsWith(".csv"));
        QVERIFY(record->isChecked());
        // Polling starts only once the recording stands at 0 rows, so the file and the collected
        // readings begin with the same poll.
        QTRY_COMPARE_WITH_TIMEOUT(w.strip()->label(StripItem::Recording)->text(),
                                  QString("记录 poll.csv · 0 行"), kWaitMs);

        control<QLineEdit>(w, "txtTimerSet")->setText("250");
        control<QPushButton>(w, "cmdOneM")->click();
        QTRY_VERIFY_WITH_TIMEOUT(readings.size() >= 6, 10000);
        control<QPushButton>(w, "cmdStopOnce")->click();
        // Stopping does not end an exchange already under way. Its reading still counts, so the
        // totals are compared after it has closed.
        QTRY_VERIFY_WITH_TIMEOUT(!wb.monitor.engine().exchangeOpen(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.strip()->label(StripItem::Recording)->text(),
                                  QStringLiteral("记录 poll.csv · %1 行").arg(readings.size()),
                                  kWaitMs);
        record->click();
        QVERIFY(!wb.recorder.isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(w.strip()->label(StripItem::Recording)->text(), QString(),
                                  kWaitMs);

        const QStringList lines = readLines(path);
        // value(0) gives an empty string for a file without lines, which fails the comparison
        // instead of reading past the end of the list.
        QCOMPARE(lines.value(0) + '\n', QString::fromUtf8(record::csvHeader()));
        // One row for each reading, good or failed, plus the header.
        QCOMPARE(lines.size(), readings.size() + 1);
        int ok = 0, timeouts = 0;
        for (int i = 0; i < readings.size(); ++i) {
            QCOMPARE(lines[i + 1] + '\n', QString::fromUtf8(record::csvRow(readings[i])));
            // Cells 2 to 5 hold the four values and cell 6 the verdict. trimmed() takes off a
            // carriage return that splitting at the line break may leave on the last cell.
            const QStringList cells = lines[i + 1].trimmed().split(',');
            if (readings[i].ok()) {
                ++ok;
                QCOMPARE(cells.mid(2, 4), kPinnedValues);
                QCOMPARE(cells[6], QString("ok"));
            } else {
                ++timeouts;
                // A timeout leaves its value cells empty, so that it cannot be mistaken for a
                // measured zero.
                QCOMPARE(cells.mid(2, 4), QStringList({"", "", "", ""}));
                QCOMPARE(cells[6], QString("timeout"));
            }
        }
        // Makes sure both branches above were really taken. Six polls with every second reply
        // dropped give about three of each, so two leaves some room.
        QVERIFY(ok >= 2);
        QVERIFY(timeouts >= 2);
        QVERIFY(live.messages.boxes.isEmpty());
    }
};

// Supplies main() with an application object. The moc file is included below because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestStrip)
#include "tst_strip.moc"
