// SPDX-License-Identifier: GPL-3.0-or-later
// The bus scan from its window against sensorsim: a scan of 1..247 at one
// rate with a 100 ms timeout must end within 1.1 × 247 × (the request's time
// on the line + the timeout + the quiet line the scan waits for after each
// silent address), and the window must stay responsive meanwhile.
// Responsiveness is the longest stretch the event loop spent away from a
// 1 ms precise timer: no handler ran longer than that.
//
//   scan_bench [baud] [timeout-ms] [also-address]
#include "core/linetiming.h"
#include "simwindow.h"
#include "ui/frmmain.h"
#include "ui/qtmessageboxes.h"
#include "ui/scanwindow.h"
#include "ui/workbench.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <vector>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int baud = args.size() > 0 ? args[0].toInt() : 9600;
    const int timeoutMs = args.size() > 1 ? args[1].toInt() : 100;
    const QString also = args.size() > 2 ? args[2] : QStringLiteral("200");
    constexpr int kFrom = 1;
    constexpr int kTo = 247;

    SimWindow bench;
    if (!bench.start("scan_bench", baud, {"--also-address", also}))
        return 1;
    ui::FrmMain& window = *bench.window;
    for (QToolButton* b : window.findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("总线扫描"))
            b->click();
    auto* scan =
        qobject_cast<ui::ScanWindow*>(window.workbench()->window(QStringLiteral("总线扫描")));
    scan->fromBox()->setValue(kFrom);
    scan->toBox()->setValue(kTo);
    scan->timeoutBox()->setValue(timeoutMs);

    QElapsedTimer clock;
    // The event loop's pulse: the gaps between ticks of a 1 ms timer.
    std::vector<double> gapsMs;
    QElapsedTimer pulse;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gapsMs.push_back(pulse.nsecsElapsed() / 1e6);
        pulse.restart();
    });
    gapsMs.reserve(100000);

    // The windows' first paint is over before the scan starts.
    QTimer::singleShot(500, [&] {
        pulse.start();
        tick.start();
        clock.start();
        scan->startButton()->click(); // returns when the scan is over
        const double elapsedMs = clock.nsecsElapsed() / 1e6;
        tick.stop();

        const int addresses = kTo - kFrom + 1;
        const double requestMs = core::frameTimeUs(8, baud) / 1000.0;
        const double quietMs = core::quietLineUs(baud) / 1000.0;
        const double boundMs = 1.1 * addresses * (requestMs + timeoutMs + quietMs);
        std::sort(gapsMs.begin(), gapsMs.end());
        const auto at = [&](double p) {
            return gapsMs.empty() ? 0.0 : gapsMs[std::size_t(p * double(gapsMs.size() - 1))];
        };
        // A gap is the timer's own millisecond plus the longest handler in it.
        const double longestHandlerMs = gapsMs.empty() ? 0.0 : std::max(0.0, gapsMs.back() - 1.0);
        QStringList found;
        for (const commands::Responder& r : scan->responders())
            found << QString::number(r.address);
        std::printf("scan %d..%d at %d baud, timeout %d ms, responders: %s\n", kFrom, kTo, baud,
                    timeoutMs, qPrintable(found.join(u' ')));
        std::printf("request on the line    %8.3f ms\n", requestMs);
        std::printf("quiet line             %8.3f ms\n", quietMs);
        std::printf("scan took              %8.1f ms\n", elapsedMs);
        std::printf("bound 1.1*%d*(req+to+quiet) %8.1f ms\n", addresses, boundMs);
        std::printf("ratio                  %8.3f   (goal <= 1)\n", elapsedMs / boundMs);
        std::printf("per address            %8.2f ms\n", elapsedMs / (addresses + 1));
        std::printf("event-loop gaps        %zu, median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    gapsMs.size(), at(0.5), at(0.99), gapsMs.empty() ? 0.0 : gapsMs.back());
        std::printf("longest handler        %8.2f ms   (goal < 5)\n", longestHandlerMs);
        app.exit(elapsedMs <= boundMs && longestHandlerMs < 5 ? 0 : 1);
    });
    return app.exec();
}
