// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window, offscreen: live drawing, decimation at 24 h, gaps, hiding
// channels, pausing and scrolling back, hover readout and the two exports.
#include "filelines.h"
#include "linegaps.h"
#include "ui/trendwindow.h"

#include <cmath>
#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

using ui::TrendWindow;

namespace {

// Feeds sensor readings into a real trend window and checks what it would draw, show on its axes,
// read out or export. Data enter either through onReading, as live polls do, or straight into the
// window's store when hours of samples are needed; setSpan, redraw or the repaint timer then turn
// them into series points. Assertions read those points and the shown range, or search a grabbed
// image for a line's colour. Tests build their own window, sharing just this start time, which is
// local, so the hover text reads 08:00 in any time zone.
const qint64 kT0 = QDateTime(QDate(2026, 3, 14), QTime(8, 0)).toMSecsSinceEpoch();

// Builds a good reading whose values follow from i, so a test can predict them: i = 4 gives
// illuminance 1004, temperature 20.4, humidity 44 and wind 0.4. The values are text, in channel
// order 0 to 3.
core::Reading reading(qint64 ms, int i) {
    core::Reading r;
    r.time = QDateTime::fromMSecsSinceEpoch(ms);
    r.address = 1;
    r.values = {QString::number(1000 + i % 50), QString::number(20 + (i % 10) / 10.0),
                QString::number(40 + i % 7), QString::number((i % 30) / 10.0)};
    r.rttMs = 20;
    return r;
}

// Appends one sample a second directly to the store, without going through onReading, so callers
// follow it with setSpan or redraw before looking at the result. The last sample lies at kT0 +
// (seconds - 1) s: 7200 samples end at second 7199.
void fillSeconds(TrendWindow& w, qint64 seconds) {
    for (qint64 i = 0; i < seconds; ++i)
        w.store().append(kT0 + i * 1000,
                         {1000 + std::sin(i / 300.0) * 500, 20 + std::sin(i / 900.0) * 5,
                          50 + std::cos(i / 700.0) * 20, 3 + std::sin(i / 60.0)},
                         true);
}

// The chart belongs to the view, which is found by its object name; renaming that object in the
// window would make this dereference null.
QChart* chartOf(TrendWindow& w) {
    return w.findChild<QChartView*>("chartView")->chart();
}

// Whether the view shows the colour in the pixel column of time `ms`, within
// the plot and a few pixels off its frame (where the axes lie).
bool drawnAt(TrendWindow& w, qint64 ms, QColor colour) {
    auto* view = w.findChild<QChartView*>("chartView");
    // RGB32 pixels are opaque, as is the value of QColor::rgb(), so the two can be compared as
    // whole numbers.
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRectF plot = chartOf(w)->plotArea();
    const auto [from, to] = w.shownRange();
    // Linear in time across the plot: with 20 s shown, second 4 lies at a fifth of the width. The
    // shown range must not be empty, or this divides by zero.
    const double x = plot.left() + double(ms - from) / double(to - from) * plot.width();
    const QRgb rgb = colour.rgb();
    for (double y = plot.top() + 4; y < plot.bottom() - 4; ++y)
        for (int dx = -1; dx <= 1; ++dx) {
            // The plot area is in the chart's coordinates and the image in the view's, so each
            // point goes through the scene. One column on either side is searched too, to allow
            // for rounding of x.
            const QPoint p = view->mapFromScene(chartOf(w)->mapToScene(QPointF(x + dx, y)));
            if (image.pixel(p) == rgb)
                return true;
        }
    return false;
}

// The value axis of a channel.
QValueAxis* valueAxis(TrendWindow& w, int channel) {
    // A series is attached to the time axis as well as to its own value axis; the orientation
    // tells them apart. Without a vertical axis the result is null, which callers must check.
    for (QAbstractAxis* axis : w.series(channel)->attachedAxes())
        if (axis->orientation() == Qt::Vertical)
            return qobject_cast<QValueAxis*>(axis);
    return nullptr;
}

// The decimals of a label format "%.Nf"; -1 for any other.
int formatDecimals(const QString& format) {
    // Just one digit is accepted: "%.2f" gives 2 and "%.0f" gives 0, while "%i" or "%.10f" gives
    // -1 and so fails the caller's check for shown >= 0.
    static const QRegularExpression f(QStringLiteral("^%\\.(\\d)f$"));
    const QRegularExpressionMatch m = f.match(format);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for the
// test of the same name. A failed check returns from its slot at once; the window, being a local,
// is still destroyed.
class TestTrend : public QObject {
    Q_OBJECT
private slots:
    void drawsLiveReadings() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int i = 0; i < 5; ++i)
            w.onReading(reading(kT0 + i * 1000, i));
        // The repaint timer picks the readings up.
        QTRY_COMPARE(w.points(0).size(), 5);
        // Reading i = 4 has temperature 20 + 4 / 10 = 20.4. The x of a point is its time in
        // milliseconds since the epoch.
        QCOMPARE(w.points(1).at(4), QPointF(double(kT0 + 4000), 20.4));
        QCOMPARE(w.shownRange().second, kT0 + 4000);
        QCOMPARE(w.shownRange().first, kT0); // less data than the 10 minutes chosen by default

        // A reading that comes after the first repaint must appear as well, so the timer has to
        // work more than once.
        w.onReading(reading(kT0 + 5000, 5));
        QTRY_COMPARE(w.points(0).size(), 6);
    }

    void decimatesTwentyFourHours_data() {
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("width");
        QTest::addRow("all, wide") << int(TrendWindow::Span::All) << 1400;
        QTest::addRow("all, narrow") << int(TrendWindow::Span::All) << 500;
        QTest::addRow("1 h") << int(TrendWindow::Span::Hour) << 900;
    }
    void decimatesTwentyFourHours() {
        QFETCH(int, span);
        QFETCH(int, width);
        TrendWindow w;
        w.resize(width, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The hour row still has about 3600 samples in view, several for each pixel column, so
        // every row of the table needs decimation.
        fillSeconds(w, 86'400);
        w.setSpan(TrendWindow::Span(span));
        w.redraw();
        const int columns = w.columns();
        // The plot's width, within the window's (no narrower than its controls).
        QVERIFY2(columns > w.width() / 2 && columns < w.width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(columns).arg(w.width())));
        for (int ch = 0; ch < 4; ++ch) {
            const int n = w.points(ch).size();
            // The upper bound fails if raw samples reach the series; the lower one fails if so
            // many are dropped that columns stay empty.
            QVERIFY2(n <= 2 * columns,
                     qPrintable(QStringLiteral("%1 > 2 × %2").arg(n).arg(columns)));
            QVERIFY2(n >= columns, qPrintable(QString::number(n))); // a point or two per column
        }
    }

    void failedPollBreaksTheLine() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.onReading(reading(kT0, 0));
        w.onReading(reading(kT0 + 1000, 1));
        core::Reading failed;
        failed.time = QDateTime::fromMSecsSinceEpoch(kT0 + 2000);
        failed.verdict = core::Verdict::Timeout;
        w.onReading(failed);
        w.onReading(reading(kT0 + 3000, 3));
        w.redraw();
        for (int ch = 0; ch < 4; ++ch) {
            // The failed poll keeps its own place at index 2, between the good readings at 1 and
            // 3. Its y is NaN, which is unequal even to itself, hence the isnan check rather than
            // a comparison of points.
            QCOMPARE(w.points(ch).size(), 4);
            QCOMPARE(nanCount(w.points(ch)), 1);
            QVERIFY(std::isnan(w.points(ch).at(2).y()));
        }
    }

    // The gap is drawn: no line over the time of the readings without a
    // value, the line on either side, and the other channels' lines go on
    // where only one channel had no value.
    void readingsWithoutAValueLeaveAGap_data() {
        QTest::addColumn<bool>("pollFails"); // else the temperature alone has no value
        QTest::addRow("failed polls") << true;
        QTest::addRow("no temperature in the readings") << false;
    }
    void readingsWithoutAValueLeaveAGap() {
        QFETCH(bool, pollFails);
        TrendWindow w;
        w.resize(900, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A second apart over 20 s, the temperature rising and the humidity
        // falling (they cross at 10 s); seconds 8 to 12 without a value.
        for (int i = 0; i <= 20; ++i) {
            core::Reading r;
            r.time = QDateTime::fromMSecsSinceEpoch(kT0 + i * 1000);
            r.address = 1;
            r.values = {QStringLiteral("800"), QString::number(20 + i / 10.0),
                        QString::number(60 - i), QStringLiteral("1.5")};
            if (i >= 8 && i <= 12) {
                if (pollFails) {
                    // A timeout carries no values at all, so every channel has a gap.
                    r.verdict = core::Verdict::Timeout;
                    r.values = {};
                } else {
                    // The reading itself stays good; just the text of channel 1 is empty, so the
                    // gap must be confined to the temperature.
                    r.values[1].clear();
                }
            }
            w.onReading(r);
        }
        // The illuminance and wind lines are hidden so that neither can be drawn over the pixels
        // searched below.
        w.setChannelVisible(0, false);
        w.setChannelVisible(3, false);
        w.redraw();
        const QColor temperature = w.series(1)->pen().color();
        const QColor humidity = w.series(2)->pen().color();
        // Once the chart has laid out its axes.
        QTRY_VERIFY(drawnAt(w, kT0 + 4000, temperature));
        QVERIFY(drawnAt(w, kT0 + 16'000, temperature));
        QVERIFY(drawnAt(w, kT0 + 4000, humidity));
        // Second 10 is in the middle of the gap, whose neighbouring values are at 7 and 13 s, so
        // the extra pixel columns searched cannot touch the ends of the line.
        QVERIFY(!drawnAt(w, kT0 + 10'000, temperature));
        QCOMPARE(drawnAt(w, kT0 + 10'000, humidity), !pollFails);
    }

    // However long the range, the time axis's labels (its ticks evenly
    // over the range, each in its format) all differ.
    void timeLabelsDiffer_data() {
        // The short rows need labels finer than a second: three readings span 2 s, so five ticks,
        // for example, would be 500 ms apart. Over 36 h, ticks a day apart would read alike
        // without a date. One reading has no duration of its own, yet its axis must have some
        // length for two labels to differ.
        QTest::addColumn<int>("span");
        QTest::addColumn<qint64>("seconds"); // of readings held, one a second
        QTest::addRow("one reading") << int(TrendWindow::Span::Minute) << qint64(1);
        QTest::addRow("3 s") << int(TrendWindow::Span::Minute) << qint64(3);
        QTest::addRow("6 s") << int(TrendWindow::Span::Minute) << qint64(6);
        QTest::addRow("1 min") << int(TrendWindow::Span::Minute) << qint64(600);
        QTest::addRow("10 min") << int(TrendWindow::Span::TenMinutes) << qint64(600);
        QTest::addRow("1 h") << int(TrendWindow::Span::Hour) << qint64(7200);
        QTest::addRow("all of 36 h") << int(TrendWindow::Span::All) << qint64(36 * 3600);
    }
    void timeLabelsDiffer() {
        QFETCH(int, span);
        QFETCH(qint64, seconds);
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        fillSeconds(w, seconds);
        w.setSpan(TrendWindow::Span(span));
        w.redraw();
        const QList<QAbstractAxis*> axes = chartOf(w)->axes(Qt::Horizontal);
        QCOMPARE(axes.size(), 1);
        const auto* axis = qobject_cast<QDateTimeAxis*>(axes[0]);
        QVERIFY(axis);
        const qint64 from = axis->min().toMSecsSinceEpoch();
        const qint64 to = axis->max().toMSecsSinceEpoch();
        QCOMPARE(std::pair(from, to), w.shownRange());
        const int ticks = axis->tickCount();
        // Two ticks at least, since the tick spacing below divides by ticks - 1.
        QVERIFY(ticks >= 2);
        QStringList labels;
        for (int i = 0; i < ticks; ++i)
            labels << QDateTime::fromMSecsSinceEpoch(from + (to - from) * i / (ticks - 1))
                          .toString(axis->format());
        // A set drops duplicates, so its size equals the tick count just when no two labels are
        // the same.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), ticks);
    }

    // Each value axis steps by no less than its channel's resolution and
    // labels no more decimals than the channel has (none for the
    // illuminance, two for the others), its labels all differ, and it
    // holds every value shown.
    void valueAxesAtTheChannelsResolution_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        // With equal values the data have no height, so the axis has to be widened beyond them to
        // give distinct labels.
        QTest::addRow("flat") << QStringList{"812", "21.37", "40", "0"}
                              << QStringList{"812", "21.37", "40", "0"};
        QTest::addRow("a step of the resolution") << QStringList{"812", "21.37", "40.01", "1.2"}
                                                  << QStringList{"813", "21.38", "40", "1.21"};
        QTest::addRow("wide") << QStringList{"0", "-10.5", "5", "0"}
                              << QStringList{"65535", "45.25", "99.99", "30.5"};
    }
    void valueAxesAtTheChannelsResolution() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int i = 0; i < 6; ++i) {
            core::Reading r;
            r.time = QDateTime::fromMSecsSinceEpoch(kT0 + i * 1000);
            r.address = 1;
            // Even readings take the first row and odd ones the second, so both extremes are in
            // view together.
            const QStringList& v = i % 2 == 0 ? first : second;
            r.values = {v[0], v[1], v[2], v[3]};
            w.onReading(r);
        }
        w.redraw();
        for (int ch = 0; ch < 4; ++ch) {
            const int decimals = ch == 0 ? 0 : 2;
            const QValueAxis* axis = valueAxis(w, ch);
            QVERIFY(axis);
            const int shown = formatDecimals(axis->labelFormat());
            QVERIFY2(shown >= 0 && shown <= decimals, qPrintable(axis->labelFormat()));
            const int ticks = axis->tickCount();
            QVERIFY(ticks >= 2);
            const double step = (axis->max() - axis->min()) / (ticks - 1);
            // The smallest step is 1 for the illuminance and 0.01 for the others; the factor 0.999
            // allows for floating-point error in the division above.
            QVERIFY2(step >= std::pow(10.0, -decimals) * 0.999, qPrintable(QString::number(step)));
            QStringList labels;
            // The labels are rebuilt with printf formatting from the axis's own format, so a step
            // finer than the decimals shown would appear as a repeated label.
            for (int i = 0; i < ticks; ++i)
                labels << QString::asprintf(qPrintable(axis->labelFormat()),
                                            axis->min() + i * step);
            QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), ticks);
            for (const QStringList* v : {&first, &second}) {
                const double value = (*v)[ch].toDouble();
                QVERIFY(axis->min() <= value && value <= axis->max());
            }
        }
    }

    // FFFF in temperature and wind, the sensor's error reading: those two
    // lines break there, illuminance and humidity go on through it.
    void errorReadingBreaksItsChannelsLines() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.onReading(reading(kT0, 0));
        core::Reading error;
        error.time = QDateTime::fromMSecsSinceEpoch(kT0 + 1000);
        error.address = 1;
        // These are raw register numbers in channel order, not text values: humidity 5000 comes
        // out as 50 below, while illuminance 812 stays 812.
        core::setRegisters(error, {812, 0xFFFF, 5000, 0xFFFF});
        w.onReading(error);
        w.onReading(reading(kT0 + 2000, 2));
        w.redraw();
        for (int ch = 0; ch < 4; ++ch) {
            const bool gap = ch == 1 || ch == 3;
            // The middle reading counts as good, so the gap is decided per channel: one NaN in
            // channels 1 and 3, none in 0 and 2.
            QCOMPARE(nanCount(w.points(ch)), gap ? 1 : 0);
            QCOMPARE(std::isnan(w.points(ch).at(1).y()), gap);
        }
        QCOMPARE(w.points(0).at(1), QPointF(double(kT0 + 1000), 812));
        QCOMPARE(w.points(2).at(1), QPointF(double(kT0 + 1000), 50));
    }

    void hidingAChannelHidesItsSeries() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* box = w.findChild<QCheckBox*>("showHumidity");
        QVERIFY(box);
        QVERIFY(w.series(2)->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!w.series(2)->isVisible());
        QVERIFY(w.series(0)->isVisible() && w.series(1)->isVisible() && w.series(3)->isVisible());
        // Showing the channel from code must also tick its box again, so box and series agree
        // whichever of them was changed.
        w.setChannelVisible(2, true);
        QVERIFY(w.series(2)->isVisible());
        QVERIFY(box->isChecked());
    }

    void pauseAndScrollBack() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        fillSeconds(w, 7200);
        w.setSpan(TrendWindow::Span::TenMinutes);
        auto* scroll = w.findChild<QScrollBar*>("scrollBar");
        // While the window follows live data the scroll bar is disabled; pausing enables it.
        QVERIFY(!scroll->isEnabled());
        QTest::mouseClick(w.findChild<QAbstractButton*>("pauseButton"), Qt::LeftButton);
        QVERIFY(w.isPaused());
        QVERIFY(scroll->isEnabled());
        // The 7200 samples start at second 0, so the newest is at 7199.
        const qint64 end = kT0 + 7199 * 1000;
        QCOMPARE(w.shownRange().second, end);

        // New readings while paused leave the view where it is.
        w.onReading(reading(kT0 + 7200 * 1000, 0));
        QCOMPARE(w.shownRange().second, end);

        scroll->setValue(scroll->minimum());
        // The minimum of the scroll bar puts the oldest sample at the left edge; ten minutes are
        // 600,000 ms. The points must follow the scroll without a call to redraw.
        QCOMPARE(w.shownRange(), std::pair(kT0, kT0 + 600'000));
        QCOMPARE(w.points(1).at(0).x(), double(kT0));
        QVERIFY(w.points(1).at(w.points(1).size() - 1).x() <= double(kT0 + 600'000));

        w.setPaused(false);
        // Resuming jumps to the newest reading, the one that arrived during the pause, so it was
        // stored although the view stood still.
        QCOMPARE(w.shownRange().second, kT0 + 7200 * 1000);
        QVERIFY(!scroll->isEnabled());
    }

    void hoverShowsTimeAndValues() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Seconds 0 to 60 fill the minute exactly, which puts second 30 at the plot's centre. All
        // readings use i = 4, so the expected values are 20.4 and 1004 whichever sample is picked;
        // the time alone depends on the position.
        for (int i = 0; i < 61; ++i)
            w.onReading(reading(kT0 + i * 1000, 4));
        w.setSpan(TrendWindow::Span::Minute);
        w.redraw();
        auto* view = w.findChild<QChartView*>("chartView");
        const QRectF plot = view->chart()->plotArea();
        const QPoint inside = view->mapFromScene(view->chart()->mapToScene(plot.center()));
        // The move goes to the viewport, the child widget that receives mouse events in a graphics
        // view.
        QTest::mouseMove(view->viewport(), inside);
        auto* readout = w.findChild<QLabel*>("readoutLabel");
        QTRY_VERIFY(!readout->text().isEmpty());
        QVERIFY2(readout->text().startsWith("2026-03-14 08:00:30"), qPrintable(readout->text()));
        QVERIFY2(readout->text().contains("温度 20.4 ℃"), qPrintable(readout->text()));
        QVERIFY2(readout->text().contains("照度 1004 LX"), qPrintable(readout->text()));
    }

    void exportsPng() {
        TrendWindow w;
        w.resize(800, 480);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        fillSeconds(w, 600);
        w.redraw();
        QTemporaryDir dir;
        const QString path = dir.filePath("trend.png");
        QVERIFY(w.exportPng(path));
        QImage image(path);
        QVERIFY(!image.isNull());
        // The picture has the size of the chart view, not of the whole window with its controls.
        QCOMPARE(image.size(), w.findChild<QChartView*>("chartView")->size());
        // The temperature line is in the picture in its own colour.
        const QRgb red = w.series(1)->pen().color().rgb();
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = image.pixel(x, y) == red;
        QVERIFY(found);
        // The folder does not exist: the export must report failure rather than create it.
        QVERIFY(!w.exportPng(dir.filePath("missing/trend.png")));
    }

    void exportsTheShownRange() {
        TrendWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        fillSeconds(w, 3600);
        w.setSpan(TrendWindow::Span::Minute);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(w.exportCsv(dir.filePath("live.csv"), &error), qPrintable(error));
        QList<QByteArray> lines = fileLines(dir.filePath("live.csv"));
        QCOMPARE(lines.size(), 1 + 61); // header and the last minute, both ends included
        QVERIFY(lines[0].startsWith("time,address,illuminance,temperature,humidity,wind"));
        // Reads the first field of a row back into milliseconds, so rows can be compared with
        // sample times instead of formatted text.
        const auto timeOf = [](const QByteArray& line) {
            return QDateTime::fromString(QString::fromUtf8(line.split(',')[0]), Qt::ISODateWithMs)
                .toMSecsSinceEpoch();
        };
        // The newest of 3600 samples is at second 3599, and a minute earlier is 3539; counting
        // both ends gives 61 rows.
        QCOMPARE(timeOf(lines[1]), kT0 + 3539 * 1000);
        QCOMPARE(timeOf(lines.last()), kT0 + 3599 * 1000);

        w.setPaused(true);
        auto* scroll = w.findChild<QScrollBar*>("scrollBar");
        // One scroll step is one second: 120 steps from the minimum start the range at kT0 + 120
        // s. The window is paused first, as scrolling back needs.
        scroll->setValue(scroll->minimum() + 120);
        QVERIFY(w.exportCsv(dir.filePath("back.csv"), &error));
        lines = fileLines(dir.filePath("back.csv"));
        QCOMPARE(lines.size(), 1 + 61);
        QCOMPARE(timeOf(lines[1]), kT0 + 120 * 1000);

        QVERIFY(!w.exportCsv(dir.filePath("missing/x.csv"), &error));
        // The error text must name the file that could not be written.
        QVERIFY(error.contains("missing/x.csv"));
    }

    void everyControlIsNamed() {
        TrendWindow w;
        QList<QWidget*> controls;
        // Check boxes are abstract buttons too, so the channel boxes are collected here along with
        // the push buttons.
        for (auto* b : w.findChildren<QAbstractButton*>())
            controls << b;
        for (auto* c : w.findChildren<QComboBox*>())
            controls << c;
        controls << w.findChild<QScrollBar*>("scrollBar") << w.findChild<QChartView*>("chartView");
        // A control added to the window changes this count, so the test must be updated with it. A
        // failed findChild still adds a null entry and leaves the count right, which is why each
        // pointer is checked before use.
        QCOMPARE(controls.size(), 4 + 3 + 2 + 2);
        for (QWidget* c : controls) {
            QVERIFY(c);
            QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->objectName()));
            QVERIFY(!c->objectName().isEmpty());
        }
    }
};

// Creates the QApplication that widgets need and runs the class. The moc output is included after
// it because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestTrend)
#include "tst_trend.moc"
