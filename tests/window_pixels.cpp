// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the window as the screen shows it, in the states polling passes
// through, for comparing two builds pixel by pixel (ImageMagick
// `compare -metric AE`): a change that paints less must paint the same.
//   window_pixels OUTDIR
// writes OUTDIR/{start,answered,focused,unanswered,red}.png, the window's
// fixed area without the strip (whose round-trip figures differ from run to
// run). red.png is the window after the query of a second poll, the first
// poll's values red.
#include "control.h"
#include "eventwait.h"
#include "livewindow.h"
#include "ui/strip.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QWindow>

namespace {

bool save(ui::FrmMain& w, const QString& path) {
    waitFor([] { return false; }, 200);
    const QImage screen = w.windowHandle()->screen()->grabWindow(w.winId()).toImage();
    return screen.copy(0, 0, w.width(), w.height() - ui::Strip::kHeight).save(path);
}

// Queries `times` times; an answered query waits for its reply.
bool query(ui::FrmMain& w, int times, bool answered) {
    for (int i = 0; i < times; ++i) {
        const int events = control<QLabel>(w, "lblErrCounter")->text().toInt();
        control<QPushButton>(w, "comDoOnce")->click();
        if (answered &&
            !waitFor([&] { return control<QLabel>(w, "lblErrCounter")->text().toInt() > events; },
                     5000))
            return false;
        waitFor([] { return false; }, 30);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_pixels OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QString why;
    bool ok = true;
    {
        LiveWindow live;
        if (!live.start(kPinnedSensor, &why)) {
            std::fprintf(stderr, "window_pixels: %s\n", qPrintable(why));
            return 1;
        }
        ui::FrmMain& w = *live.w;
        w.show();
        ok = waitFor([&] { return w.isVisible() && w.windowHandle()->isExposed(); }, 5000) &&
             save(w, out.filePath("start.png")) && query(w, 5, true) &&
             save(w, out.filePath("answered.png"));
        w.activateWindow();
        control<QLineEdit>(w, "txtValue", 1)->setFocus();
        ok = ok && save(w, out.filePath("focused.png"));
    }
    {
        LiveWindow live;
        if (!live.start(kPinnedSensor + QStringList{"--drop-every", "1"}, &why)) {
            std::fprintf(stderr, "window_pixels: %s\n", qPrintable(why));
            return 1;
        }
        ui::FrmMain& w = *live.w;
        w.show();
        ok = ok && waitFor([&] { return w.windowHandle()->isExposed(); }, 5000) &&
             query(w, 3, false) && save(w, out.filePath("unanswered.png"));
    }
    {
        // The second reply is dropped: its query's red values stay.
        LiveWindow live;
        if (!live.start(kPinnedSensor + QStringList{"--drop-every", "2"}, &why)) {
            std::fprintf(stderr, "window_pixels: %s\n", qPrintable(why));
            return 1;
        }
        ui::FrmMain& w = *live.w;
        w.show();
        ok = ok && waitFor([&] { return w.windowHandle()->isExposed(); }, 5000) &&
             query(w, 1, true) && query(w, 1, false) &&
             control<QLineEdit>(w, "txtValue", 0)->text() == kPinnedValues[0] &&
             ui::FrmMain::textColor(control<QLineEdit>(w, "txtValue", 0)) == QColor(Qt::red) &&
             save(w, out.filePath("red.png"));
    }
    return ok ? 0 : 1;
}
