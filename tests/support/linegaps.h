#pragma once

#include <algorithm>
#include <cmath>
#include <QList>
#include <QPointF>

// The points of a line that break it: a reading without a value is drawn as NaN.
inline int nanCount(const QList<QPointF>& pts) {
    return int(
        std::count_if(pts.begin(), pts.end(), [](const QPointF& p) { return std::isnan(p.y()); }));
}
