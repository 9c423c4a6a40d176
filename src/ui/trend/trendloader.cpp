// SPDX-License-Identifier: GPL-3.0-or-later
// The strip's "趋势" button and the loading of the trend module. Nothing here
// links Qt Charts: the program maps it, and the Qt OpenGL libraries it
// brings, only when the window is first opened.
#include "serial/modulefile.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"

#include <memory>
#include <QCoreApplication>

#ifndef SENSORTOOL_TREND_MODULE_NAME
#error "SENSORTOOL_TREND_MODULE_NAME must name the module's file"
#endif

namespace ui {

void addTrendWindow(Workbench& workbench, TrendWindowFactory make) {
    workbench.addWindow(
        QCoreApplication::translate("ui::TrendWindow", "趋势"),
        QCoreApplication::translate("ui::TrendWindow", "趋势：四个通道随时间变化的曲线"),
        QKeySequence(Qt::CTRL | Qt::Key_T), [&workbench, make = std::move(make)]() -> QWidget* {
            QString error;
            // The workbench's own reading(): the window's readings without
            // the bus view's, which come as station readings.
            QWidget* trend = make(&workbench, &workbench, &error);
            if (!trend)
                workbench.desk.tell(
                    QCoreApplication::translate("ui::TrendWindow", "趋势窗口无法加载：%1")
                        .arg(error));
            return trend;
        });
}

TrendWindowFactory trendModule(QStringList paths) {
    // Shared by the copies of the factory; the library is never unloaded,
    // since the windows it made live on.
    auto factory = std::make_shared<TrendModuleFactory>(nullptr);
    return [paths = std::move(paths), factory](QObject* monitor, QObject* workbench,
                                               QString* error) -> QWidget* {
        if (!*factory) {
            *factory = reinterpret_cast<TrendModuleFactory>(
                serial::resolveModule(paths, kTrendModuleFactory, error));
            if (!*factory)
                return nullptr;
        }
        QWidget* trend = (*factory)(monitor, workbench);
        if (!trend)
            *error = noReadingSignal();
        return trend;
    };
}

QStringList trendModulePaths(const QString& programDir) {
    return serial::modulePaths(programDir, QStringLiteral(SENSORTOOL_TREND_MODULE_NAME));
}

} // namespace ui
