// SPDX-License-Identifier: GPL-3.0-or-later
// Commissioning a bus from the window, on sensorsim: the bus scan finds
// exactly the stations on the line and leaves the main window as it was; an
// address change is verified at the new and the old address; the
// commissioning record holds what the device holds, as JSON and as a
// one-page PDF.
#include "branding.h"
#include "clirun.h"
#include "commands/session.h"
#include "control.h"
#include "livewindow.h"
#include "serial/lineengine.h"
#include "simprocess.h"
#include "ui/channeltext.h"
#include "ui/recorddialog.h"
#include "ui/recordpdf.h"
#include "ui/scanwindow.h"
#include "ui/strip.h"
#include "ui/workbench.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using commands::StripItem;
using commands::StripTone;

namespace {

// Upper bound for one exchange or one external tool run. The QTRY macros return as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kWaitMs = 5000;
// The pinned sensor's reading as the value boxes show it, with units.
const QString kPinnedText = QStringLiteral("4660 LX  -10.50 ℃  60 %RH  0.02 m/S");
// Long enough for a read at the old address, a timeout at the new one and its retry.
constexpr int kVerifyWaitMs = 8000;

// Finds a strip button by its exact visible text, or returns null. openScan and openRecord click
// the result directly, so the text they pass must match the button's label character for
// character.
QToolButton* stripButton(ui::FrmMain& w, const QString& text) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Keeps the order and any repeats of the responders, so a comparison with the result also checks
// that each station is listed once and in the expected order.
QList<int> addresses(const QList<commands::Responder>& found) {
    QList<int> a;
    for (const commands::Responder& r : found)
        a << r.address;
    return a;
}

} // namespace

// Each private slot is one test, run by QtTest once for every row of the slot with the same name
// and "_data", where there is one. The tests that need a window make their own through start(),
// and cleanup() destroys it, so no settings, journal or statistics pass from one window to the
// next.
class TestCommission : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveWindow> m_live;

    // Starts a window on its simulated line and keeps both in m_live. The returned reference is
    // good until cleanup() or the next start(). The function returns a value, so it can't use
    // QVERIFY, which expands to a plain return; a failed start ends the whole run through qFatal
    // instead.
    ui::FrmMain& start(const QStringList& simArgs) {
        m_live = std::make_unique<LiveWindow>();
        QString why;
        if (!m_live->start(simArgs, &why))
            qFatal("live window: %s", qPrintable(why));
        m_live->w->show();
        return *m_live->w;
    }

    // click() runs the button's handler before it returns, so the window can be looked up at once.
    // The workbench knows it by the same text as the button. The cast gives null if there is no
    // such window or it is of another type.
    ui::ScanWindow* openScan(ui::FrmMain& w) {
        stripButton(w, "总线扫描")->click();
        return qobject_cast<ui::ScanWindow*>(w.workbench()->window("总线扫描"));
    }

    ui::RecordDialog* openRecord(ui::FrmMain& w) {
        stripButton(w, "调试记录")->click();
        return qobject_cast<ui::RecordDialog*>(w.workbench()->window("调试记录"));
    }

    // One "单次" query, decoded.
    void queryOnce(ui::FrmMain& w) {
        // The spy has to exist before the click, or an exchange that closes quickly would be
        // missed. A timeout closes an exchange too, so this also works for a station that does not
        // answer.
        QSignalSpy closed(&w.workbench()->monitor, &commands::Monitor::exchangeClosed);
        control<QPushButton>(w, "comDoOnce")->click();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWaitMs);
    }

    // Fills in the old address (index 0) and the new one (index 1) and presses the button. It does
    // not wait for the verification that follows; the caller watches the verifier's checked signal
    // for that.
    void changeAddress(ui::FrmMain& w, const QString& from, const QString& to) {
        control<QLineEdit>(w, "txtSetID", 0)->setText(from);
        control<QLineEdit>(w, "txtSetID", 1)->setText(to);
        control<QPushButton>(w, "cmdChangeID")->click();
    }

private slots:
    // QtTest calls this after every test function and every data row, also when the test failed,
    // so the next start() finds the previous window gone.
    void cleanup() { m_live.reset(); }

    // found, garbled and viaQuery are parallel lists: entry i of each describes table row i, so
    // all three need the same length in every row here.
    void scanFindsExactlyTheStations_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<QList<bool>>("garbled");
        QTest::addColumn<QList<bool>>("viaQuery");
        // The first responder's first reading, as the table shows it.
        QTest::addColumn<QString>("reading");
        QTest::newRow("one sensor") << QStringList{"--address", "7"} << 10 << QList<int>{7}
                                    << QList<bool>{false} << QList<bool>{false} << kPinnedText;
        QTest::newRow("two sensors")
            << QStringList{"--address", "3", "--also-address", "8"} << 10 << QList<int>{3, 8}
            << QList<bool>{false, false} << QList<bool>{false, false} << kPinnedText;
        // Both devices answer the same request, so the scan gets one damaged reply for address 4.
        // That must give a single table row with a warning, and the reading column then shows what
        // was wrong with the reply instead of values.
        QTest::newRow("two share an address")
            << QStringList{"--address", "4", "--also-address", "4"} << 6 << QList<int>{4}
            << QList<bool>{true} << QList<bool>{false} << QString("超长");
        // The scan asks addresses 1 to 5 only, so 30 can't be found by walking the range. It can
        // turn up only through the address query, which is why viaQuery is true in this row alone.
        QTest::newRow("outside the range, found by the address query")
            << QStringList{"--address", "30"} << 5 << QList<int>{30} << QList<bool>{false}
            << QList<bool>{true} << kPinnedText;
    }

    void scanFindsExactlyTheStations() {
        QFETCH(QStringList, sim);
        QFETCH(int, to);
        QFETCH(QList<int>, found);
        QFETCH(QList<bool>, garbled);
        QFETCH(QList<bool>, viaQuery);
        QFETCH(QString, reading);
        ui::FrmMain& w = start(kPinnedSensor + sim);
        ui::ScanWindow* scan = openScan(w);
        QVERIFY(scan);
        QVERIFY(scan->isVisible());
        // The preset range is the whole span of Modbus device addresses. The test checks it first
        // and then narrows the upper end, because every silent address costs a timeout.
        QCOMPARE(scan->fromBox()->value(), 1);
        QCOMPARE(scan->toBox()->value(), 247);
        QCOMPARE(scan->plan().bauds, QList<int>{9600}); // the line's rate, alone
        scan->toBox()->setValue(to);

        scan->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
        QVERIFY(!scan->scanning());
        // Compares the complete list, so a station too many fails the test just as a missing one
        // does.
        QCOMPARE(addresses(scan->responders()), found);
        QCOMPARE(scan->table()->rowCount(), found.size());
        for (int i = 0; i < found.size(); ++i) {
            const commands::Responder& r = scan->responders()[i];
            QCOMPARE(r.baud, 9600);
            // A warning has to appear exactly where replies collided: a missing one fails, and so
            // does one on a healthy station.
            QCOMPARE(!r.warning.isEmpty(), garbled[i]);
            QCOMPARE(r.viaAddressQuery, viaQuery[i]);
            QVERIFY(r.rttMs);
            QCOMPARE(scan->table()->item(i, ui::ScanWindow::Address)->text(),
                     QString::number(found[i]));
            QCOMPARE(scan->table()->item(i, ui::ScanWindow::Baud)->text(), QString("9600"));
            QCOMPARE(scan->table()->item(i, ui::ScanWindow::Remark)->text().contains("共用此地址"),
                     garbled[i]);
        }
        // Only the first row's reading is compared, as the data has one reading text per scan. A
        // table without rows would already have failed at the row count above.
        QCOMPARE(scan->table()->item(0, ui::ScanWindow::Reading)->text(), reading);
        QCOMPARE(scan->progressBar()->value(), scan->progressBar()->maximum());
        // One step for each address from 1 to the upper end, plus one for the address query: with
        // an upper end of 10 the maximum is 11.
        QCOMPARE(scan->progressBar()->maximum(), to + 1);
        // The address query gives a usable answer only when a single device is on the line. With
        // two devices, whether at 3 and 8 or both at 4, the label has to report several answers at
        // once.
        if (found.size() == 1 && !garbled[0])
            QCOMPARE(scan->queryLabel()->text(),
                     QString("读地址：9600 波特率：地址 %1").arg(found[0]));
        else
            QVERIFY(scan->queryLabel()->text().contains("多个传感器同时应答"));
    }

    void scanLeavesTheWindowAsItWas() {
        ui::FrmMain& w = start(kPinnedSensor);
        // Puts real values on the display first, so that the comparison after the scan would
        // notice if the scan cleared or overwrote them.
        queryOnce(w);
        QTRY_COMPARE_WITH_TIMEOUT(m_live->values(), kPinnedValues, kWaitMs);
        // Taken only after the values have appeared; a snapshot made earlier would differ from the
        // later state through the first query alone.
        const QStringList before = windowState(w);
        ui::ScanWindow* scan = openScan(w);
        scan->toBox()->setValue(4);
        // What the window's client put on the line, and whether a tool held
        // the line then.
        auto& windowClient = static_cast<serial::LineClient&>(w.session().MSComm1);
        // Gets one entry per request that the window's own client writes. The scan's requests do
        // not go through this client, so the list holds the operator's queries and nothing else.
        QList<bool> windowWroteWhileHeld;
        connect(&windowClient, &serial::LineClient::requestWritten, this,
                [&] { windowWroteWhileHeld << w.workbench()->lineHeld(); });
        QList<bool> heldDuringScan;
        // Step 1 is a moment when the scan is surely under way. The other steps are skipped so
        // that the button is pressed once and one held state is recorded.
        connect(scan->progressBar(), &QProgressBar::valueChanged, this, [&](int done) {
            if (done != 1)
                return;
            heldDuringScan << w.workbench()->lineHeld();
            // The operator presses "单次" meanwhile: the query waits for the scan.
            QTest::mouseClick(control<QPushButton>(w, "comDoOnce"), Qt::LeftButton);
        });
        scan->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
        // One entry that is true shows both that the handler ran, once, and that the scan held the
        // line at that moment. Without this check a handler that never ran would go unnoticed.
        QCOMPARE(heldDuringScan, QList<bool>{true});
        QCOMPARE(addresses(scan->responders()), QList<int>{1});
        QVERIFY(scan->pollingLabel()->text().isEmpty()); // it was not polling
        QVERIFY(!w.workbench()->lineHeld());
        // The query went out once the scan had ended, and was answered: the
        // window shows what it showed before, its reply counted.
        QCOMPARE(windowWroteWhileHeld, QList<bool>{false});
        // The expected state is the earlier snapshot with one field changed: entry 8, the reply
        // counter, goes up by one for the delayed query. If windowState() gets a new field before
        // that one, this index has to move with it.
        QStringList answered = before;
        answered[8] = QString::number(before[8].toInt() + 1); // lblErrCounter
        QTRY_COMPARE_WITH_TIMEOUT(windowState(w), answered, kWaitMs);

        // Afterwards the window works as ever.
        QTest::mouseClick(control<QPushButton>(w, "comDoOnce"), Qt::LeftButton);
        // There is no wait here: with the line free, the click itself must write the request. The
        // extra parentheses are needed because the preprocessor would otherwise take the comma
        // inside the braces as a separator between macro arguments.
        QCOMPARE(windowWroteWhileHeld, (QList<bool>{false, false}));
    }

    void scanPausesPollingAndSaysSo() {
        ui::FrmMain& w = start(kPinnedSensor);
        control<QLineEdit>(w, "txtTimerSet")->setText("100");
        control<QPushButton>(w, "cmdOneM")->click();
        QVERIFY(w.session().Timer2.isActive());
        // Two counted polls show that the cycle is really running, not merely that its timer was
        // started.
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(w, "lblCounter")->text().toInt() >= 2, kWaitMs);
        ui::ScanWindow* scan = openScan(w);
        scan->toBox()->setValue(3);
        QList<bool> pollingDuringScan;
        QString counterAtStart;
        // The counter is noted at the first step and not before the start, so that a poll still
        // counted while the scan was beginning does not spoil the comparison. The timer's state is
        // recorded at every step.
        connect(scan->progressBar(), &QProgressBar::valueChanged, this, [&](int done) {
            if (done == 1)
                counterAtStart = control<QLabel>(w, "lblCounter")->text();
            pollingDuringScan << w.session().Timer2.isActive();
        });
        scan->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
        // Four entries, all false: three addresses and the address query. The length matters too,
        // since an empty list would mean that no step was seen. QList's (count, value) form is
        // meant here, not a list of two elements.
        QCOMPARE(pollingDuringScan, QList<bool>(4, false));
        // Compared straight after the scan's end, before events are processed again. A later check
        // could already see the counter moved by the resumed polling.
        QCOMPARE(control<QLabel>(w, "lblCounter")->text(), counterAtStart); // no poll meanwhile
        QCOMPARE(scan->pollingLabel()->text(),
                 QString("扫描前已停止循环查询，扫描结束后自动继续。"));
        QVERIFY(w.session().Timer2.isActive());
        // The timer being active is not enough; the counter must rise above this value, which
        // shows that polls are answered again.
        const int after = control<QLabel>(w, "lblCounter")->text().toInt();
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(w, "lblCounter")->text().toInt() > after, kWaitMs);
    }

    void stopEndsTheScan() {
        ui::FrmMain& w = start(kPinnedSensor);
        ui::ScanWindow* scan = openScan(w);
        QVERIFY(scan->baudBox(9600)->isChecked());
        // With a second rate the scan still has a long way to go when it is stopped, and it has a
        // rate change to undo or avoid.
        scan->baudBox(4800)->setChecked(true);
        // Presses stop from inside the progress signal, so the stop comes at a known step: after
        // two steps, with the scan still running.
        connect(scan->progressBar(), &QProgressBar::valueChanged, this, [&](int done) {
            if (done == 2) {
                QVERIFY(scan->stopButton()->isEnabled());
                QTest::mouseClick(scan->stopButton(), Qt::LeftButton);
            }
        });
        scan->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!scan->scanning(), 60000);
        // The bar stays where the stop caught it. Its maximum is that of the full plan: 247
        // addresses and one address query make 248 steps for each rate, so 496 for two rates.
        QCOMPARE(scan->progressBar()->value(), 2);
        QCOMPARE(scan->progressBar()->maximum(), 2 * 248);
        // The station that answered before the stop stays in the results; stopping does not
        // discard what was found.
        QCOMPARE(addresses(scan->responders()), QList<int>{1});
        QVERIFY(scan->startButton()->isEnabled());
        // The line is back at its rate, and the tool's own exchanges work again.
        QCOMPARE(w.session().MSComm1.settings(), QString("9600,N,8,1"));
        QVERIFY(!w.workbench()->exchanger.stopped());
    }

    // tone holds the enumerator as an int, so that a mismatch is printed as a number and the test
    // can derive from it whether the change counts as verified.
    void addressChangeIsVerified_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<int>("tone");
        QTest::newRow("the device moves")
            << QStringList{} << QString("地址已验证: 5") << int(StripTone::Good);
        // Here the simulator confirms the change but goes on answering at its old address. Silence
        // at 5 alone would not show that, so the text must also name the answer from 1.
        QTest::newRow("the device keeps its old address")
            << QStringList{"--keep-address"} << QString("地址未验证: 5 无应答，原地址 1 仍有应答")
            << int(StripTone::Fault);
    }

    void addressChangeIsVerified() {
        QFETCH(QStringList, sim);
        QFETCH(QString, strip);
        QFETCH(int, tone);
        ui::FrmMain& w = start(kPinnedSensor + sim);
        commands::AddressVerifier& verifier = w.workbench()->addressVerifier;
        QStringList afterHandler;
        // Takes the window's state at the moment the verification begins, when the button's
        // handler has finished. The comparison further down then shows that the verifier's own
        // exchanges change nothing the operator sees.
        connect(&verifier, &commands::AddressVerifier::started, this,
                [&] { afterHandler = windowState(w); });
        QSignalSpy checked(&verifier, &commands::AddressVerifier::checked);
        // Sets the list before the change: station 1 has a name that should follow it, and station
        // 9 must not be touched in either case.
        QVERIFY(w.workbench()->busStations.set({{1, "mast 3"}, {9, QString()}}));
        changeAddress(w, "1", "5");
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, kVerifyWaitMs);
        // The handler's own work is done and stays as it was: the reply came from 5.
        QCOMPARE(afterHandler.isEmpty(), false);
        QCOMPARE(control<QLineEdit>(w, "txtStationID")->text(), QString("5"));
        QCOMPARE(control<QLineEdit>(w, "txtSetID", 0)->text(), QString("5"));
        QVERIFY(control<QPlainTextEdit>(w, "txtState")->toPlainText().startsWith(" 05 06 01 05"));
        QCOMPARE(windowState(w), afterHandler);
        // The strip may be redrawn later than the checked signal, so its text is waited for. The
        // tone is read from the status afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(w.strip()->label(StripItem::Address)->text(), strip, kWaitMs);
        QCOMPARE(int(w.workbench()->status.tone(StripItem::Address)), tone);
        QVERIFY(!w.workbench()->lineHeld());

        // The record names both addresses.
        ui::RecordDialog* record = openRecord(w);
        QVERIFY(record->generate());
        QTRY_VERIFY_WITH_TIMEOUT(record->generateButton()->isEnabled(), 30000);
        QCOMPARE(record->record()->address, 5);
        // The record keeps the old address in both rows. changeVerified is an optional holding
        // true or false, so a failed verification is distinct from no change having been made.
        QCOMPARE(record->record()->previousAddress, std::optional<int>(1));
        const bool verified = tone == int(StripTone::Good);
        QCOMPARE(record->record()->changeVerified, std::optional<bool>(verified));
        // The bus view's list follows a verified change only.
        const QList<commands::BusStation> listed =
            verified ? QList<commands::BusStation>{{5, "mast 3"}, {9, QString()}}
                     : QList<commands::BusStation>{{1, "mast 3"}, {9, QString()}};
        // After a verified move the name "mast 3" goes from 1 to 5. After a failed one the list
        // stays as it was set, because the device still answers at 1.
        QCOMPARE(w.workbench()->busStations.stations(), listed);

        // The command line in the window's folder reads the window's journal.
        const QString cli = m_live->dir.filePath("sensortool-cli");
        // The copy sits beside the window's files, so the tool works on this test's journal. It is
        // given the original's permissions because it has to be executable.
        QVERIFY(QFile::copy(kCli, cli));
        QVERIFY(QFile::setPermissions(cli, QFile::permissions(kCli)));
        const Run r = runCli({"--json", "journal"}, cli);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList l = lines(r.out);
        // Exactly one entry: the change is written to the journal once, after the outcome is
        // known, and the verification's reads add no lines of their own.
        QCOMPARE(l.size(), 1);
        const QJsonObject change = jsonLine(l[0]);
        QCOMPARE(change["event"].toString(), QString("address_change"));
        QCOMPARE(change["program"].toString(), QString("sensortool"));
        QCOMPARE(change["port"].toString(), QString("COM1"));
        QCOMPARE(change["from"].toInt(), 1);
        QCOMPARE(change["address"].toInt(), 5);
        QCOMPARE(change["verified"].toBool(), verified);
    }

    // The record's statistics are its station's: a poll of another station
    // (with the bus view's, all on the one line) is not counted.
    void recordCountsItsStationOnly() {
        ui::FrmMain& w = start(kPinnedSensor);
        ui::RecordDialog* dialog = openRecord(w);
        queryOnce(w);
        // Sends one query to an empty address and then returns to station 1, so the statistics
        // hold a timeout that generate() has to leave out.
        control<QLineEdit>(w, "txtStationID")->setText("9");
        queryOnce(w); // nobody at 9: a timeout, not the record's
        control<QLineEdit>(w, "txtStationID")->setText("1");
        QVERIFY(dialog->generate());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->generateButton()->isEnabled(), 30000);
        const core::ExchangeStats::Totals& t = dialog->record()->stats;
        // One poll of station 1 and the four reads that generate() makes: three parameters and one
        // reading. Counting the poll of station 9 would give 6 requests and one timeout.
        QCOMPARE(t.requests, 5);
        QCOMPARE(t.count(core::Verdict::Ok), 5);
        QCOMPARE(t.count(core::Verdict::Timeout), 0);
    }

    void recordHoldsWhatTheDeviceHolds() {
        ui::FrmMain& w =
            start(kPinnedSensor + QStringList{"--coefficient", "12500", "--interval", "30"});
        ui::RecordDialog* dialog = openRecord(w);
        QVERIFY(dialog && dialog->isVisible());
        // There is nothing to save until a record has been generated; the same button is checked
        // again after that.
        QVERIFY(!dialog->jsonButton()->isEnabled());
        // Two polls of the window count towards the record, with its own four reads.
        queryOnce(w);
        queryOnce(w);
        // Taken after the two polls, so that any difference found later comes from the record's
        // own reads.
        const QStringList before = windowState(w);
        dialog->noteBox()->setPlainText("二号厅 3 号桅杆");
        dialog->generateButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->generateButton()->isEnabled(), 30000);
        QCOMPARE(windowState(w), before);
        QVERIFY(dialog->jsonButton()->isEnabled());

        QTemporaryDir out;
        const QString path = out.filePath("record.json");
        // Stands in for the file dialog, which would otherwise block the test. It returns the path
        // only if the suggested name ends in .json, so a wrong suggestion yields an empty path and
        // the save fails.
        w.workbench()->desk.askSaveFileName = [&](const QString&, const QString& suggested,
                                                  const QString&) {
            return suggested.endsWith(".json") ? path : QString();
        };
        QVERIFY(dialog->saveJson());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject j = QJsonDocument::fromJson(f.readAll()).object();
        QStringList keys = j.keys();
        keys.sort();
        // Fixes the complete set of top-level keys: adding, dropping or renaming one fails here.
        // Keys without a value, such as previous_address in this test, must still be present.
        QCOMPARE(keys, QStringList({"address", "address_change_verified", "baud", "format",
                                    "history", "note", "parameters", "port", "previous_address",
                                    "reading", "statistics", "time", "version"}));
        QCOMPARE(j["format"].toString(), QString("sensortool-commissioning-record"));
        QCOMPARE(j["version"].toInt(), 1);
        QCOMPARE(j["port"].toString(), QString("COM1"));
        QCOMPARE(j["baud"].toInt(), 9600);
        QCOMPARE(j["address"].toInt(), 1);
        // isNull() is true for an explicit null only; a missing key would be undefined and fail.
        // The record therefore states that there was no address change instead of leaving the key
        // out.
        QVERIFY(j["previous_address"].isNull());
        QCOMPARE(j["note"].toString(), QString("二号厅 3 号桅杆"));
        const QDateTime time = QDateTime::fromString(j["time"].toString(), Qt::ISODateWithMs);
        QVERIFY(time.isValid());
        QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTime())) < 60);

        const QJsonObject params = j["parameters"].toObject();
        // Checks both forms of a parameter: the text for people and the raw register it came from.
        // For the coefficient, register 12500 stands for 12500 / 10000 = 1.2500.
        const auto param = [&](const char* key, const QString& value, int reg) {
            const QJsonObject p = params[key].toObject();
            QCOMPARE(p["value"].toString(), value);
            QCOMPARE(p["register"].toInt(), reg);
            QCOMPARE(p["verdict"].toString(), QString("ok"));
        };
        param("scaling_coefficient", "1.2500", 12500);
        param("communication_mode", "1", 1);
        param("upload_interval", "30", 30);

        const QJsonObject reading = j["reading"].toObject();
        QCOMPARE(reading["verdict"].toString(), QString("ok"));
        const QJsonObject channels = reading["channels"].toObject();
        QCOMPARE(channels["illuminance"].toString(), QString("5825")); // 4660 × 1.25
        QCOMPARE(channels["temperature"].toString(), QString("-10.50"));
        QCOMPARE(channels["humidity"].toString(), QString("60"));
        QCOMPARE(channels["wind"].toString(), QString("0.02"));
        QVERIFY(reading["rtt_ms"].toDouble() > 0);

        const QJsonObject stats = j["statistics"].toObject();
        // Two polls from the window and four reads by the record, all answered.
        QCOMPARE(stats["requests"].toInt(), 6);
        QCOMPARE(stats["ok"].toInt(), 6);
        const QJsonObject failures = stats["failures"].toObject();
        QStringList causes = failures.keys();
        causes.sort();
        // Every cause is listed even when its count is zero, so a reader of the file need not
        // handle missing keys.
        QCOMPARE(causes, QStringList({"address", "crc", "exception", "function", "gateway", "long",
                                      "not sent", "short", "timeout"}));
        for (const QString& c : causes)
            QCOMPARE(failures[c].toInt(), 0);
        QVERIFY(stats["rtt_median_ms"].toDouble() > 0);
        QVERIFY(stats["rtt_p95_ms"].toDouble() >= stats["rtt_median_ms"].toDouble());

        // "重新开始": the statistics count from now on.
        QTest::mouseClick(dialog->restartButton(), Qt::LeftButton);
        // After the restart the two earlier polls and the first record's reads are gone, so only
        // this record's four reads are counted: 4, not 10.
        QVERIFY(dialog->generate());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->generateButton()->isEnabled(), 30000);
        QCOMPARE(dialog->record()->stats.requests, 4);
    }

    // A sensor with FFFF in temperature and wind: the window's record keeps
    // them as error readings, no value, in its JSON and on its page.
    void recordMarksErrorReadings() {
        ui::FrmMain& w = start({"--values", "812,error,50,error", "--baud", "9600"});
        ui::RecordDialog* dialog = openRecord(w);
        QVERIFY(dialog->generate());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->generateButton()->isEnabled(), 30000);
        const commands::CommissioningRecord& rec = *dialog->record();
        QVERIFY(rec.reading.ok());
        const QJsonObject reading = rec.toJson()["reading"].toObject();
        QCOMPARE(reading["error_readings"].toArray(), QJsonArray({"temperature", "wind"}));
        // The array keeps its four places: the error readings are null at positions 1 and 3, so
        // humidity stays at position 2. Dropping them instead would shift the later channels.
        QCOMPARE(reading["values"].toArray(), QJsonArray({812, QJsonValue(), 50, QJsonValue()}));
        // The channel's key is kept with a null value; isNull() would be false if the key were
        // missing.
        QVERIFY(reading["channels"]["temperature"].isNull());
        QCOMPARE(reading["channels"]["humidity"].toString(), QString("50"));

        QTemporaryDir out;
        const QString pdf = out.filePath("record.pdf");
        w.workbench()->desk.askSaveFileName = [&](const QString&, const QString&, const QString&) {
            return pdf;
        };
        QVERIFY(dialog->savePdf());
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.waitForFinished(kWaitMs));
        const QString words = QString::fromUtf8(text.readAllStandardOutput())
                                  .normalized(QString::NormalizationForm_KC);
        // One mark for each failed channel, temperature and wind. A third would mean that a good
        // reading was marked, too.
        QCOMPARE(int(words.count(QStringLiteral("错误读数"))), 2);
    }

    void recordPdfIsOnePrintablePage() {
        ui::FrmMain& w = start(kPinnedSensor);
        ui::RecordDialog* dialog = openRecord(w);
        dialog->noteBox()->setPlainText("安装于二号厅");
        QVERIFY(dialog->generate());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->generateButton()->isEnabled(), 30000);
        QTemporaryDir out;
        const QString pdf = out.filePath("record.pdf");
        w.workbench()->desk.askSaveFileName = [&](const QString&, const QString&, const QString&) {
            return pdf;
        };
        QVERIFY(dialog->savePdf());
        // scripts/screenshot keeps the page for docs/record.png.
        if (const QString keep = qEnvironmentVariable("SENSORTOOL_RECORD_PDF"); !keep.isEmpty())
            QFile::copy(pdf, keep);

        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        // Also false when pdftotext can't be started, so the test needs the Poppler tools to be
        // installed.
        QVERIFY(text.waitForFinished(kWaitMs));
        QCOMPARE(text.exitCode(), 0);
        // Shared glyphs come back as their Kangxi radicals (⼆ for 二): NFKC folds them.
        const QString words = QString::fromUtf8(text.readAllStandardOutput())
                                  .normalized(QString::NormalizationForm_KC);
        // The Chinese text is embedded as text, in a face that has it (the
        // digits' glyph map is Qt's own affair: the rendered page shows them).
        for (const char* expected : {"传感器调试记录", "设备与线路", "量程缩放系数", "通信统计",
                                     "°C", "%RH", "m/S", "安装于二号厅", "调试人员"})
            QVERIFY2(words.contains(QString::fromUtf8(expected)), expected);
        // pdftotext ends every page with a form feed, so their number is the number of pages.
        QCOMPARE(words.count(u'\f'), 1); // one page
        // Every value of the record is text of the page, digits included, and the footer
        // names the tool's version.
        const commands::CommissioningRecord& rec = *dialog->record();
        // The expected texts are made from the record itself, so they follow whatever was measured
        // in this run. The version has a blank on each side so that it can't match inside a longer
        // number or word.
        QStringList values = {rec.port,
                              QString::number(rec.baud),
                              QString::number(rec.address),
                              QString::number(rec.stats.requests),
                              ui::roundTripText(rec.reading.rttMs),
                              ui::roundTripText(rec.rttMedianMs),
                              ui::roundTripText(rec.rttP95Ms),
                              QStringLiteral(" %1 ").arg(branding::kVersion)};
        // Each parameter must appear as its scaled text and as its raw register. Dereferencing
        // registerValue relies on every parameter having been read, as on this answering sensor.
        for (const commands::ParameterReadBack& p : rec.parameters)
            values << p.text << QString::number(*p.registerValue);
        for (const QString& v : rec.reading.values)
            values << v;
        for (std::uint16_t reg : rec.reading.registers)
            values << QString::number(reg);
        // The -layout option pads columns with runs of blanks and line breaks. Folding each run
        // into one blank makes the search independent of the spacing and fits the padded version
        // text.
        const QString flat = QString(words).replace(QRegularExpression("\\s+"), " ");
        // The test for empty text is needed because contains() is true for an empty string, so a
        // missing value would otherwise pass.
        for (const QString& v : values)
            QVERIFY2(!v.isEmpty() && flat.contains(v), qPrintable(v + " in\n" + words));

        QProcess render;
        // With -singlefile the image is named page.png, without a page number. A4 is 210 × 297 mm,
        // which at 60 dpi gives about 496 × 702 pixels.
        render.start("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, out.filePath("page")});
        QVERIFY(render.waitForFinished(kWaitMs));
        QCOMPARE(render.exitCode(), 0);
        const QImage page(out.filePath("page.png"));
        QVERIFY(!page.isNull());
        // A4 at 60 dpi, portrait.
        QCOMPARE(page.size(), QSize(496, 702));
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 128;
        // Asks for more than half a percent of dark pixels: 496 × 702 = 348192, and divided by 200
        // that is 1740. A blank page, or one whose text was not drawn, stays below it.
        QVERIFY2(ink > page.width() * page.height() / 200, qPrintable(QString::number(ink)));
        // No line runs into the right margin (18 mm, 42 pixels at 60 dpi): long ones wrap.
        int inMargin = 0;
        // Looks at the last 40 columns, two fewer than the margin has, so smoothed edges of a line
        // that ends right at the margin do not count. The limit of 200 also catches light grey,
        // which the ink count above ignores.
        for (int y = 0; y < page.height(); ++y)
            for (int x = page.width() - 40; x < page.width(); ++x)
                inMargin += qGray(page.pixel(x, y)) < 200;
        QCOMPARE(inMargin, 0);
    }

    // sensortool-cli record --pdf writes the page the window writes for the same record: the
    // text of both PDFs is the same, and holds the record's values.
    void commandLinePdfIsTheWindowsPage() {
        QTemporaryDir dir;
        // This test needs no window: the simulator is started directly and must stay alive while
        // the command line reads from its port.
        SimProcess sim(dir.path(), 1, {"--values", "1234,25.3,45.6,3.2", "--address", "4"});
        QVERIFY(sim.isRunning());
        const QString json = dir.filePath("rec.json"), pdf = dir.filePath("rec.pdf");
        QProcess cli;
        cli.start(SENSORTOOL_CLI_PATH, {"--port", dir.filePath("ports/COM1"), "--addr", "4",
                                        "record", json, "--note", "mast 3", "--pdf", pdf});
        QVERIFY(cli.waitForFinished(kWaitMs));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        QFile in(json);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(in.readAll()).object();
        const QString again = dir.filePath("window.pdf");
        QString error;
        // Writes the page a second time from the saved JSON alone, so everything the page shows
        // must also be in that file.
        QVERIFY2(ui::writeRecordPdf(record, again, &error), qPrintable(error));

        // If pdftotext fails this returns an empty text. Two empty texts would compare equal, but
        // the search for the expected values below would then fail.
        const auto text = [](const QString& file) {
            QProcess p;
            p.start("pdftotext", {"-layout", file, "-"});
            p.waitForFinished(kWaitMs);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString page = text(pdf);
        QCOMPARE(page, text(again));
        // All white space is removed, so the expected texts are written without it ("mast3",
        // "1234LX") and a value broken over two lines is still found whole.
        const QString solid = QString(page).remove(QRegularExpression("\\s+"));
        for (const QString& expected :
             {QString("mast3"), QString("1234LX"), QString("25.3"), QString("45.6"),
              QString("3.2m/S"), dir.filePath("ports/COM1")})
            QVERIFY2(solid.contains(expected), qPrintable(expected + " in\n" + page));
    }

    // A record with the longest values a site gives (a by-id device path, five-digit counts):
    // every line stays inside the page's right margin, and the values stay whole as text.
    void recordPdfWrapsLongValues() {
        // The record is filled in by hand, without device or window, because such a long port name
        // and such high counts could not be had from a short run.
        commands::CommissioningRecord rec;
        rec.time = QDateTime::currentDateTime();
        rec.port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
        rec.baud = 19200;
        rec.address = 35;
        core::ExchangeStats stats;
        // Every third entry from 0 on is a timeout: 0, 3, up to 19998 makes 6667, and the other
        // 13333 are CRC errors. These are the two counts looked for in the page's text.
        for (int i = 0; i < 20000; ++i)
            stats.add(35, i % 3 == 0 ? core::Verdict::Timeout : core::Verdict::Crc, 12.5);
        rec.stats = stats.forAddress(35);
        rec.rttMedianMs = stats.rttPercentile(35, 50);
        rec.rttP95Ms = stats.rttPercentile(35, 95);
        // 15 characters repeated 12 times make a note of 180 characters, too long for one line.
        rec.note = QString("hall 2, mast 3 ").repeated(12);
        QTemporaryDir out;
        const QString pdf = out.filePath("long.pdf");
        QString error;
        QVERIFY2(ui::writeRecordPdf(rec, pdf, &error), qPrintable(error));

        QProcess text;
        // No -layout here: in the physical layout, the pieces of a wrapped value could be
        // separated by the text printed beside them.
        text.start("pdftotext", {pdf, "-"});
        QVERIFY(text.waitForFinished(kWaitMs));
        const QString solid =
            QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression("\\s+"));
        QVERIFY2(solid.contains(rec.port), qPrintable(solid));
        QVERIFY2(solid.contains("6667") && solid.contains("13333"), qPrintable(solid));

        QProcess render;
        render.start("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, out.filePath("page")});
        QVERIFY(render.waitForFinished(kWaitMs));
        const QImage page(out.filePath("page.png"));
        QVERIFY(!page.isNull());
        int inMargin = 0;
        // The same margin check as for the ordinary page, now with values that reach the margin
        // unless they are wrapped.
        for (int y = 0; y < page.height(); ++y)
            for (int x = page.width() - 40; x < page.width(); ++x)
                inMargin += qGray(page.pixel(x, y)) < 200;
        QCOMPARE(inMargin, 0);
    }

    void windowsHaveButtonsAndShortcuts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("scan") << QString("总线扫描") << QKeySequence(Qt::CTRL | Qt::Key_B);
        QTest::newRow("record") << QString("调试记录") << QKeySequence(Qt::CTRL | Qt::Key_D);
    }

    void windowsHaveButtonsAndShortcuts() {
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        ui::FrmMain& w = start(kPinnedSensor);
        QToolButton* b = stripButton(w, text);
        QVERIFY(b);
        QCOMPARE(b->accessibleName(), text);
        QVERIFY(b->toolTip().contains(shortcut.toString(QKeySequence::NativeText)));
        // The window must not exist before the shortcut, or finding it afterwards would prove
        // nothing.
        QVERIFY(!w.workbench()->window(text));
        // Qt delivers shortcuts only to the active window, so the keys must not be sent before the
        // main window is active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keySequence(&w, shortcut);
        QTRY_VERIFY_WITH_TIMEOUT(
            w.workbench()->window(text) && w.workbench()->window(text)->isVisible(), kWaitMs);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCommission)
#include "tst_commission.moc"
