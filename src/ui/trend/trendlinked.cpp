// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window linked in, for the programs that link Qt Charts anyway
// (the tests, the screenshots).
#include "ui/trendwindow.h"

namespace ui {

void addTrendWindow(Workbench& workbench) {
    addTrendWindow(workbench, [](QObject* monitor, QObject* bench, QString* error) -> QWidget* {
        TrendWindow* trend = makeTrendWindow(monitor, bench);
        if (!trend)
            *error = noReadingSignal();
        return trend;
    });
}

} // namespace ui
