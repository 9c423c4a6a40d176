// Renders pictures for the README from the real window polling sensorsim:
//   make_screenshot window OUTPUT.png    the main window with its strip
//   make_screenshot trend OUTPUT.png     the trend chart ("趋势")
//   make_screenshot monitor OUTPUT.png   the traffic monitor ("通信监视")
//   make_screenshot bus OUTPUT.png       the bus view ("总线轮询"), one station silent
// With --lang en first, the window speaks English.
#include "control.h"
#include "eventwait.h"
#include "livewindow.h"
#include "record/csvwriter.h"
#include "ui/buswindow.h"
#include "ui/language.h"
#include "ui/mqttcontrol.h"
#include "ui/strip.h"
#include "ui/trafficwindow.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"

#include <cstdio>
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTableView>
#include <QToolButton>
#include <QTranslator>

namespace {

void press(ui::FrmMain& w, const QString& text) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == text)
            b->click();
}

// Polls every `intervalMs` until `polls` readings came in, then stops and
// lets the last exchange close and the strip catch up.
bool poll(LiveWindow& live, int intervalMs, int polls) {
    ui::FrmMain& w = *live.w;
    int readings = 0;
    QObject::connect(&w.workbench()->monitor, &commands::Monitor::reading, &w,
                     [&readings] { ++readings; });
    control<QLineEdit>(w, "txtTimerSet")->setText(QString::number(intervalMs));
    control<QPushButton>(w, "cmdOneM")->click();
    const bool ok = waitFor([&] { return readings >= polls; }, polls * (intervalMs + 1500));
    control<QPushButton>(w, "cmdStopOnce")->click();
    waitFor([&] { return !w.workbench()->monitor.engine().exchangeOpen(); }, 3000);
    waitFor([] { return false; }, 2 * commands::StripStatus::kPublishMs);
    return ok;
}

QImage grabWindow(QWidget* window) {
    window->show();
    waitFor([] { return false; }, 300);
    return window->grab().toImage();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("zh|en"),
                                  QStringLiteral("zh"));
    parser.addOption(lang);
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    const std::optional<ui::Language> language = ui::languageFromCode(parser.value(lang));
    if (args.size() != 2 || !language) {
        std::fprintf(stderr,
                     "usage: make_screenshot [--lang zh|en] window|trend|monitor|bus OUTPUT.png\n");
        return 2;
    }
    const std::unique_ptr<QTranslator> translation = ui::loadTranslation(*language);
    if (translation)
        QCoreApplication::installTranslator(translation.get());
    const QString& mode = args[0];
    LiveWindow live;
    QString why;
    QStringList sim = {"--baud", "9600", "--seed", "7"};
    if (mode == "window")
        sim += {"--bad-crc-every", "9"};
    else if (mode == "monitor")
        sim += {"--drop-every", "6", "--bad-crc-every", "9", "--wrong-address-every", "13"};
    else if (mode == "bus")
        sim += {"--stations",          "1,7,12",       "--values", "1=1250,21.4,48,0.8", "--values",
                "12=980,19.75,55,2.4", "--drop-every", "7=1",      "--bad-crc-every",    "12=5"};
    if (!live.start(sim, &why)) {
        std::fprintf(stderr, "make_screenshot: %s\n", qPrintable(why));
        return 1;
    }
    ui::FrmMain& w = *live.w;
    ui::Workbench& wb = *w.workbench();
    wb.setResponseTimeoutMs(250);
    ui::addTrendWindow(wb);
    // The strip's list shows the language of the picture.
    wb.languageChoice->setCurrentIndex(int(*language == ui::Language::English
                                               ? ui::LanguageSetting::English
                                               : ui::LanguageSetting::Chinese));
    w.show();

    QImage picture;
    if (mode == "window") {
        // The strip with every item: a verified address change, the
        // recording, and MQTT queueing for a broker that is not there.
        control<QLineEdit>(w, "txtSetID", 0)->setText(QStringLiteral("1"));
        control<QLineEdit>(w, "txtSetID", 1)->setText(QStringLiteral("5"));
        control<QPushButton>(w, "cmdChangeID")->click();
        waitFor(
            [&] {
                return !wb.status.text(commands::StripItem::Address).isEmpty() &&
                       !wb.addressVerifier.running() && !wb.lineHeld();
            },
            8000);
        ui::MqttPreferences prefs = wb.mqtt->preferences();
        prefs.enabled = true;
        prefs.publisher.url = QStringLiteral("mqtt://127.0.0.1:1");
        wb.mqtt->apply(prefs);
        const QString csv = live.dir.filePath(
            QFileInfo(record::defaultRecordingPath(QDateTime::currentDateTime())).fileName());
        wb.startRecording(csv);
        poll(live, 300, 12);
        picture = grabWindow(&w);
    } else if (mode == "trend") {
        const QString name = QCoreApplication::translate("ui::TrendWindow", "趋势");
        press(w, name);
        auto* trend = qobject_cast<ui::TrendWindow*>(wb.window(name));
        trend->setSpan(ui::TrendWindow::Span::Minute);
        trend->resize(900, 560);
        poll(live, 50, 600);
        trend->redraw();
        picture = grabWindow(trend);
    } else if (mode == "monitor") {
        const QString name = QCoreApplication::translate("ui::Workbench", "通信监视");
        press(w, name);
        auto* monitor = qobject_cast<ui::TrafficWindow*>(wb.window(name));
        monitor->resize(900, 520);
        poll(live, 200, 40);
        monitor->table()->scrollToBottom();
        picture = grabWindow(monitor);
    } else if (mode == "bus") {
        wb.busStations.set({{1, QCoreApplication::translate("make_screenshot", "屋顶")},
                            {7, QCoreApplication::translate("make_screenshot", "泵房")},
                            {12, QCoreApplication::translate("make_screenshot", "大门")}});
        const QString name = QCoreApplication::translate("ui::Workbench", "总线轮询");
        press(w, name);
        auto* bus = qobject_cast<ui::BusWindow*>(wb.window(name));
        control<QLineEdit>(w, "txtTimerSet")->setText(QStringLiteral("300"));
        int rounds = 0;
        QObject::connect(&wb.busPoller, &commands::BusPoller::roundFinished, bus, [&](int round) {
            rounds = round;
            if (round == 10)
                bus->stopButton()->click();
        });
        bus->startButton()->click();
        waitFor([&] { return rounds >= 10 && !wb.busPoller.running(); }, 30000);
        picture = grabWindow(bus);
    } else {
        std::fprintf(stderr, "make_screenshot: unknown picture %s\n", qPrintable(mode));
        return 2;
    }
    return picture.save(args[1]) ? 0 : 1;
}
