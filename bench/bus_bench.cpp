// SPDX-License-Identifier: GPL-3.0-or-later
// The bus view from the window against sensorsim playing a bus of stations.
//
//   bus_bench round STATIONS ROUNDS [baud]   rounds at the fastest interval:
//       each round's time against 1.1 × the sum over the stations of the
//       request's and the reply's time on the line and the sensor's
//       turnaround (sensorsim's --answer-delay), and the window's CPU per
//       reading.
//   bus_bench soak STATIONS SECONDS [baud]   the fastest rounds for that long:
//       the readings taken and those lost (any verdict but ok).
//   bus_bench window 1 POLLS [baud]           the main window's own timed
//       poll of station 1 at its shortest 定时时长, for the window's CPU per
//       poll beside the bus view's CPU per reading.
//
// Prints the figures; exits 1 when the round bound or the soak's "nothing
// lost" does not hold.
#include "commands/buspoller.h"
#include "control.h"
#include "core/frames.h"
#include "core/linetiming.h"
#include "core/requests.h"
#include "simwindow.h"
#include "ui/buswindow.h"
#include "ui/frmmain.h"
#include "ui/workbench.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kAnswerDelayMs = 3;

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

int usage() {
    std::fprintf(stderr, "usage: bus_bench round STATIONS ROUNDS [baud]\n"
                         "       bus_bench soak STATIONS SECONDS [baud]\n"
                         "       bus_bench window 1 POLLS [baud]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3 || (args[0] != "round" && args[0] != "soak" && args[0] != "window"))
        return usage();
    const bool soak = args[0] == "soak";
    const bool alone = args[0] == "window";
    const int stations = args[1].toInt();
    const int amount = args[2].toInt(); // rounds, or seconds of soak
    const int baud = args.size() > 3 ? args[3].toInt() : 9600;
    if (stations < 1 || stations > core::kHighestStation || amount < 1)
        return usage();

    SimWindow live;
    if (!live.start("bus_bench", baud,
                    {"--answer-delay", QString::number(kAnswerDelayMs), "--stations",
                     QStringLiteral("1-%1").arg(stations)}))
        return 1;
    ui::FrmMain& window = *live.window;
    ui::Workbench& bench = *window.workbench();
    QList<commands::BusStation> list;
    for (int a = 1; a <= stations; ++a)
        list.append({a, QString()});
    bench.busStations.set(list);
    for (QToolButton* b : window.findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("总线轮询"))
            b->click();
    auto* busWindow = qobject_cast<ui::BusWindow*>(bench.window(QStringLiteral("总线轮询")));
    // The shortest 定时时长: the round's time on the line sets the pace.
    control<QLineEdit>(window, "txtTimerSet")->setText(QStringLiteral("50"));
    commands::BusPoller& poller = bench.busPoller;

    std::vector<double> roundsMs;
    qint64 readings = 0;
    qint64 lost = 0;
    QElapsedTimer clock;
    double cpuAtStart = 0;
    QObject::connect(&bench, &ui::Workbench::stationReading, [&](int, const core::Reading& r) {
        ++readings;
        if (!r.ok())
            ++lost;
    });
    QObject::connect(&poller, &commands::BusPoller::roundFinished, [&](int round, qint64 ms) {
        roundsMs.push_back(double(ms));
        if (soak ? clock.elapsed() >= amount * 1000LL : round >= amount)
            busWindow->stopButton()->click();
    });

    int rc = 0;
    QObject::connect(&poller, &commands::BusPoller::finished, [&] {
        const double cpu = cpuMs() - cpuAtStart;
        const double wallMs = double(clock.elapsed());
        const core::CharacterTime character = core::charTimeUs(baud);
        const core::Frame request = core::measurementReadBytes(u"1", u"3", u"0", u"4");
        const double requestMs = core::frameTimeUs(8, character) / 1000.0;
        const double replyMs =
            core::frameTimeUs(core::replyLengthFor(core::RequestKind::MeasurementRead, request),
                              character) /
            1000.0;
        const double perStationMs = requestMs + replyMs + kAnswerDelayMs;
        const double boundMs = 1.1 * stations * perStationMs;
        std::sort(roundsMs.begin(), roundsMs.end());
        const auto at = [&](double p) {
            return roundsMs.empty() ? 0.0 : roundsMs[std::size_t(p * double(roundsMs.size() - 1))];
        };
        std::printf("%d stations at %d baud, sensor turnaround %d ms, round interval %d ms\n",
                    stations, baud, kAnswerDelayMs, poller.intervalMs());
        std::printf("request + reply on the line  %8.3f ms per station\n", requestMs + replyMs);
        std::printf("bound 1.1*%d*(req+reply+turn) %8.1f ms\n", stations, boundMs);
        std::printf("rounds                       %zu in %.1f s\n", roundsMs.size(),
                    wallMs / 1000.0);
        std::printf("round time                   median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                    at(0.5), at(0.95), roundsMs.empty() ? 0.0 : roundsMs.back());
        std::printf("ratio median/bound           %8.3f   (goal <= 1)\n", at(0.5) / boundMs);
        std::printf("ratio max/bound              %8.3f\n",
                    roundsMs.empty() ? 0.0 : roundsMs.back() / boundMs);
        std::printf("readings                     %lld, lost %lld\n", readings, lost);
        std::printf("window CPU per reading       %8.3f ms\n",
                    readings ? cpu / double(readings) : 0.0);
        rc = soak ? (lost == 0 && readings > 0 ? 0 : 1) : (at(0.5) <= boundMs ? 0 : 1);
        app.quit();
    });

    qint64 polls = 0;
    QObject::connect(&bench, &ui::Workbench::reading, [&](const core::Reading& r) {
        ++polls;
        if (!r.ok())
            ++lost;
        if (polls != amount)
            return;
        control<QPushButton>(window, "cmdStopOnce")->click();
        const double cpu = cpuMs() - cpuAtStart;
        std::printf("window's own poll of station 1 at %d baud, 定时时长 50 ms\n", baud);
        std::printf("polls                        %lld in %.1f s, lost %lld\n", polls,
                    double(clock.elapsed()) / 1000.0, lost);
        std::printf("window CPU per poll          %8.3f ms\n", cpu / double(polls));
        app.quit();
    });

    // The window's first paint is over before the poll starts.
    QTimer::singleShot(500, [&] {
        clock.start();
        cpuAtStart = cpuMs();
        if (alone)
            control<QPushButton>(window, "cmdOneM")->click();
        else
            busWindow->startButton()->click();
    });
    app.exec();
    return rc;
}
