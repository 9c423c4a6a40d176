// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window's time axis against the readings held: a short trend
// fills the chart, a long one shows the chosen span. The exported picture
// names what it shows: the station, the channels and the time range in its
// title, and a legend.
#include "ui/trendwindow.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>

using ui::TrendWindow;

namespace {

const qint64 kT0 = QDateTime(QDate(2026, 3, 14), QTime(8, 0)).toMSecsSinceEpoch();

core::Reading reading(qint64 ms, int address) {
    core::Reading r;
    r.time = QDateTime::fromMSecsSinceEpoch(ms);
    r.address = address;
    r.values = {QString::number(1000 + ms % 7000 / 100), QString::number(20 + ms % 9000 / 1000.0),
                QString::number(40 + ms % 5000 / 500), QString::number(ms % 3000 / 1000.0)};
    r.rttMs = 20;
    return r;
}

// One reading a second from kT0 on, from `address`.
void feedSeconds(TrendWindow& w, int seconds, int address = 5) {
    for (int i = 0; i < seconds; ++i)
        w.onReading(reading(kT0 + i * 1000LL, address));
}

QDateTimeAxis* timeAxis(TrendWindow& w) {
    const QList<QAbstractAxis*> axes =
        w.findChild<QChartView*>("chartView")->chart()->axes(Qt::Horizontal);
    return axes.size() == 1 ? qobject_cast<QDateTimeAxis*>(axes[0]) : nullptr;
}

std::pair<qint64, qint64> axisRange(TrendWindow& w) {
    const QDateTimeAxis* axis = timeAxis(w);
    return {axis->min().toMSecsSinceEpoch(), axis->max().toMSecsSinceEpoch()};
}

// Whether the picture holds a solid square of the colour, as a legend's
// marker is; a line, a label or a title never makes one.
bool hasSquareOf(const QImage& picture, QColor color, int side = 6) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb rgb = color.rgb();
    const auto solid = [&](int x0, int y0) {
        for (int y = y0; y < y0 + side; ++y)
            for (int x = x0; x < x0 + side; ++x)
                if (image.pixel(x, y) != rgb)
                    return false;
        return true;
    };
    for (int y = 0; y + side <= image.height(); ++y)
        for (int x = 0; x + side <= image.width(); ++x)
            if (solid(x, y))
                return true;
    return false;
}

} // namespace

class TestTrendSpan : public QObject {
    Q_OBJECT
private slots:
    void shownSpanFollowsTheData_data() {
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        const auto span = [](TrendWindow::Span s) { return int(s); };
        // Less data than the span: the axis spans the data.
        QTest::addRow("10 min, 30 s")
            << span(TrendWindow::Span::TenMinutes) << 30 << kT0 << kT0 + 29'000;
        QTest::addRow("1 min, 30 s")
            << span(TrendWindow::Span::Minute) << 30 << kT0 << kT0 + 29'000;
        QTest::addRow("1 h, 10 min")
            << span(TrendWindow::Span::Hour) << 600 << kT0 << kT0 + 599'000;
        // One reading: a second, not a point.
        QTest::addRow("10 min, one reading")
            << span(TrendWindow::Span::TenMinutes) << 1 << kT0 << kT0 + 1000;
        // More data than the span: the chosen span back from the newest.
        QTest::addRow("1 min, 5 min")
            << span(TrendWindow::Span::Minute) << 300 << kT0 + 299'000 - 60'000 << kT0 + 299'000;
        QTest::addRow("10 min, 20 min") << span(TrendWindow::Span::TenMinutes) << 1200
                                        << kT0 + 1'199'000 - 600'000 << kT0 + 1'199'000;
        QTest::addRow("all, 20 min")
            << span(TrendWindow::Span::All) << 1200 << kT0 << kT0 + 1'199'000;
    }
    void shownSpanFollowsTheData() {
        QFETCH(int, span);
        QFETCH(int, seconds);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setSpan(TrendWindow::Span(span));
        feedSeconds(w, seconds);
        // The repaint timer draws what came in.
        QTRY_COMPARE(w.points(1).size() > 0, true);
        QTRY_COMPARE(axisRange(w), std::pair(from, to));
        QCOMPARE(w.shownRange(), std::pair(from, to));
        // The line starts at the left edge: the oldest reading shown is at
        // the axis' start, not a sliver at the right.
        QCOMPARE(w.points(1).at(0).x(), double(std::max(from, kT0)));
    }

    // Live, the span shown grows with every reading up to the chosen one,
    // then moves along with the newest reading.
    void shownSpanGrowsUpToTheChosenSpan() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setSpan(TrendWindow::Span::Minute);
        feedSeconds(w, 10);
        QTRY_COMPARE(axisRange(w), std::pair(kT0, kT0 + 9'000));
        for (int i = 10; i < 40; ++i)
            w.onReading(reading(kT0 + i * 1000LL, 5));
        QTRY_COMPARE(axisRange(w), std::pair(kT0, kT0 + 39'000));
        for (int i = 40; i < 90; ++i)
            w.onReading(reading(kT0 + i * 1000LL, 5));
        QTRY_COMPARE(axisRange(w), std::pair(kT0 + 89'000 - 60'000, kT0 + 89'000));
        // Paused and scrolled back as far as it goes: the first minute.
        w.setPaused(true);
        QCOMPARE(w.shownRange(), std::pair(kT0 + 29'000, kT0 + 89'000));
    }

    void pictureTitleNamesStationChannelsAndRange_data() {
        QTest::addColumn<QList<int>>("stations");
        QTest::addColumn<int>("hidden"); // a channel hidden, -1 for none
        QTest::addColumn<QString>("title");
        QTest::addRow("one station, every channel")
            << QList<int>{5} << -1
            << QStringLiteral(
                   "地址 5  ·  照度、温度、湿度、风速  ·  2026-03-14 08:00:00 至 08:09:59");
        QTest::addRow("humidity hidden")
            << QList<int>{5} << 2
            << QStringLiteral("地址 5  ·  照度、温度、风速  ·  2026-03-14 08:00:00 至 08:09:59");
        QTest::addRow("two stations, in order")
            << QList<int>{12, 3} << -1
            << QStringLiteral(
                   "地址 3、12  ·  照度、温度、湿度、风速  ·  2026-03-14 08:00:00 至 08:09:59");
    }
    void pictureTitleNamesStationChannelsAndRange() {
        QFETCH(QList<int>, stations);
        QFETCH(int, hidden);
        QFETCH(QString, title);
        TrendWindow w;
        for (int i = 0; i < 600; ++i)
            w.onReading(reading(kT0 + i * 1000LL, stations[i % stations.size()]));
        if (hidden >= 0)
            w.setChannelVisible(hidden, false);
        QCOMPARE(w.pictureTitle(), title);
    }

    void pictureTitleOverMidnightDatesBothEnds() {
        TrendWindow w;
        const qint64 late = QDateTime(QDate(2026, 3, 14), QTime(23, 59, 30)).toMSecsSinceEpoch();
        for (int i = 0; i < 60; ++i)
            w.onReading(reading(late + i * 1000LL, 1));
        QCOMPARE(w.pictureTitle(), QStringLiteral("地址 1  ·  照度、温度、湿度、风速  ·  "
                                                  "2026-03-14 23:59:30 至 2026-03-15 00:00:29"));
    }

    void exportedPictureHasTitleAndLegend() {
        TrendWindow w;
        w.resize(900, 520);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        feedSeconds(w, 600);
        w.setChannelVisible(3, false);
        w.redraw();
        auto* view = w.findChild<QChartView*>("chartView");
        QChart* chart = view->chart();
        QVERIFY(chart->title().isEmpty());
        QVERIFY(!chart->legend()->isVisible());
        const QImage plain = view->grab().toImage();

        // What the chart holds while it is grabbed for the picture.
        QString titleShown; // when the legend appears
        qreal plotTopShown = 0;
        connect(chart->legend(), &QLegend::visibleChanged, this, [&] {
            if (chart->legend()->isVisible())
                titleShown = chart->title();
        });
        connect(chart, &QChart::plotAreaChanged, this, [&](const QRectF& plot) {
            if (chart->legend()->isVisible())
                plotTopShown = plot.top();
        });

        QTemporaryDir dir;
        const QString path = dir.filePath("trend.png");
        QString error;
        QVERIFY2(w.exportPng(path, &error), qPrintable(error));
        QCOMPARE(titleShown, w.pictureTitle());
        QCOMPARE(titleShown, "地址 5  ·  照度、温度、湿度  ·  2026-03-14 08:00:00 至 08:09:59");
        // Title and legend stand above the plot, which gives them room.
        QVERIFY2(
            plotTopShown > chart->plotArea().top() + 20,
            qPrintable(QStringLiteral("%1 vs %2").arg(plotTopShown).arg(chart->plotArea().top())));

        // The window's chart is as it was.
        QVERIFY(chart->title().isEmpty());
        QVERIFY(!chart->legend()->isVisible());

        QVERIFY(QFileInfo(path).size() > 1000);
        const QImage image(path);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), view->size());
        // The legend's markers, in the colours of the channels shown; none
        // in the window.
        for (int ch = 0; ch < 4; ++ch) {
            const QColor color = w.series(ch)->pen().color();
            QCOMPARE(hasSquareOf(image, color), ch != 3);
            QVERIFY(!hasSquareOf(plain, color));
        }
    }
};

QTEST_MAIN(TestTrendSpan)
#include "tst_trendspan.moc"
