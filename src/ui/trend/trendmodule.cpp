// SPDX-License-Identifier: GPL-3.0-or-later
// The module sensortool-trend: the trend window and Qt Charts, loaded by the
// program at the first opening of the window (trendloader.cpp). It exports
// this one function; everything else of it, the copies of the reading store
// and of the core it was linked with included, stays hidden inside.
#include "ui/trendwindow.h"

// Named by ui::kTrendModuleFactory.
extern "C" Q_DECL_EXPORT QWidget* sensortool_trend_window(QObject* monitor, QObject* workbench) {
    return ui::makeTrendWindow(monitor, workbench);
}
