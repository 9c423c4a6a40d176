#pragma once

#include <algorithm>
#include <cmath>
#include <QLineSeries>

// The points of a line that break it: a failed poll is drawn as NaN.
inline int nanCount(const QLineSeries* s) {
    const QList<QPointF> pts = s->points();
    return int(
        std::count_if(pts.begin(), pts.end(), [](const QPointF& p) { return std::isnan(p.y()); }));
}
