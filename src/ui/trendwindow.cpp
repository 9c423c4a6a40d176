// SPDX-License-Identifier: GPL-3.0-or-later
#include "trendwindow.h"

#include "core/channels.h"
#include "serial/outputfile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QValueAxis>
#include <QVBoxLayout>

namespace ui {

namespace {

// Collects readings by station and draws them as curves over time, with one value axis per
// channel. onReading() only stores a reading and marks the chart dirty; a timer later calls
// redraw(), which fetches the points, sets the axes and keeps the drawn range and scales, from
// which paintLines() paints. The chart's own line series hold no points and serve for pen, name,
// visibility and legend. Index i in m_lines and in m_readings must mean the same station. Pausing
// freezes the end of the shown range while readings go on being stored.
const core::Channel& channelAt(int channel) {
    return core::kChannels[std::size_t(channel)];
}

QString unitOf(int channel) {
    return channelAt(channel).unit.toString();
}

// The check box's and the line's name: "温度 (℃)".
QString labelOf(int channel) {
    return QStringLiteral("%1 (%2)").arg(TrendWindow::tr(channelAt(channel).trendLabel),
                                         unitOf(channel));
}

// fromRgb() ignores any alpha in the stored number, so the colour is opaque.
QColor colourOf(int channel) {
    return QColor::fromRgb(QRgb(channelAt(channel).trendColour));
}

Qt::Alignment sideOf(int channel) {
    switch (channelAt(channel).trendAxis) {
    case core::AxisSide::Left:
        return Qt::AlignLeft;
    case core::AxisSide::Right:
        return Qt::AlignRight;
    }
    // Reached only by a value outside the two cases. With no default label, a compiler that checks
    // enum switches can report a side that is not handled.
    return Qt::AlignLeft;
}

// The channel's check box: "show" and its key, "showIlluminance".
QString checkBoxName(int channel) {
    const QString key = QString::fromLatin1(channelAt(channel).key);
    return QStringLiteral("show") + key.left(1).toUpper() + key.mid(1);
}

// Gives the fewest digits that read back as the same double, so 0.1 shows as 0.1 without trailing
// rounding digits.
QString number(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// A value axis over [low, high] for a channel of `decimals` decimals: about
// four steps of 1, 2 or 5 times a power of ten, never finer than the
// channel's resolution, from a multiple of the step to a multiple of it, with
// labels of the step's decimals. A flat line lies a step from either edge.
struct ValueScale {
    double min;
    double max;
    int ticks;
    int decimals;
};

// For 20 to 30 with one decimal the margin gives 19.5 to 30.5, the wanted step is 2.75 and the
// chosen one 5. The axis then runs from 15 to 35 with 5 ticks and no decimals.
ValueScale valueScale(double low, double high, int decimals) {
    const double resolution = std::pow(10.0, -decimals);
    // A margin, so that the line does not run along the frame.
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
    const double wanted = std::max((high - low) / 4, resolution);
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    // Stands when 1, 2 and 5 are all too small: a wanted step of 7 has power 1 and gets 10.
    double step = 10 * power;
    // The small tolerance accepts a step that equals the wanted one except for floating-point
    // rounding; otherwise the next larger step would be taken.
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= wanted * (1 - 1e-9)) {
            step = m * power;
            break;
        }
    // The tolerance here keeps a bound that already lies on a multiple of the step from slipping
    // to the next one through rounding.
    double min = std::floor(low / step + 1e-9) * step;
    double max = std::ceil(high / step - 1e-9) * step;
    // A constant 21.5 with one decimal has step 0.1 and both bounds at 21.5. Widening gives 21.4
    // to 21.6, so the range is never empty and can be divided by.
    if (max - min < step * 1.5) {
        min -= step;
        max += step;
    }
    const int ticks = int(std::lround((max - min) / step)) + 1;
    // A step of 0.5 has a logarithm of about -0.3, rounded down to -1, so one decimal is shown;
    // 0.05 needs two. The clamp keeps whole steps at zero and never exceeds the channel's own
    // decimals.
    const int shown = std::clamp(int(-std::floor(std::log10(step) + 1e-9)), 0, decimals);
    return {min, max, ticks, shown};
}

// The time axis's ticks lie evenly over its range, each labelled in the
// format (Qt's QDateTimeAxis): up to seven, no closer than the format's
// resolution, so that no two labels read the same. Over half a day the
// labels carry the date: the same time of day comes again.
struct TimeScale {
    int ticks;
    QString format;
};

TimeScale timeScale(qint64 from, qint64 to) {
    const bool days = to - from > 12 * 3'600'000LL;
    const qint64 resolution = days ? 60'000 : 1000;
    // One minute would allow 61 ticks at one-second resolution and is cut to 7, ten seconds apart;
    // three seconds get 4. Two is the least, one for each end.
    const auto ticks = int(std::clamp<qint64>((to - from) / resolution + 1, 2, 7));
    return {ticks, days ? QStringLiteral("MM-dd HH:mm") : QStringLiteral("HH:mm:ss")};
}

// Draws the trend's lines over the plot area, with the window's
// paintLines(). Qt Charts' own line series draw straight through a point
// without a value (they drop it), and stroke every series again at each
// change of an axis range; here each unbroken run of points is one polyline,
// stroked once a paint.
class PlotLines : public QGraphicsItem {
public:
    using Painter = std::function<void(QPainter*, const QRectF&)>;
    PlotLines(QGraphicsItem* parent, Painter paint)
        : QGraphicsItem(parent), m_paint(std::move(paint)) {}
    void setArea(const QRectF& area) {
        if (area == m_area)
            return;
        // The scene must hear of the change while boundingRect() still returns the old area, or
        // its index goes stale.
        prepareGeometryChange();
        m_area = area;
    }
    QRectF boundingRect() const override { return m_area; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        // Keeps whatever the painter callback draws from running over the axes and labels around
        // the plot.
        painter->setClipRect(m_area);
        m_paint(painter, m_area);
    }

private:
    Painter m_paint;
    QRectF m_area;
};

// The first station's lines are solid in the channel's colour; each further
// station's take a dash pattern of their own and, from the fifth on, a darker
// or lighter shade too.
QPen linePen(QColor color, int line) {
    static constexpr std::array<Qt::PenStyle, 4> kStyles = {Qt::SolidLine, Qt::DashLine,
                                                            Qt::DotLine, Qt::DashDotLine};
    const int round = line / int(kStyles.size());
    if (round > 0)
        color = round % 2 == 1 ? color.darker(100 + 40 * ((round + 1) / 2))
                               : color.lighter(100 + 30 * (round / 2));
    // One pixel wide: the raster engine draws such a line directly, where a
    // wider one is stroked into a path and filled, some ten times the cost.
    return QPen(color, 1, kStyles[std::size_t(line) % kStyles.size()]);
}

} // namespace

// The order matters: slots use widgets made further down, such as the scroll bar that setSpan()
// updates, so starting values are set before the connections. The axes and check boxes must also
// exist before addLine() attaches the first lines.
TrendWindow::TrendWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(tr("趋势"));
    setAccessibleName(tr("趋势"));
    resize(960, 560);

    m_spanBox = new QComboBox(this);
    m_spanBox->setObjectName(QStringLiteral("spanBox"));
    m_spanBox->setAccessibleName(tr("时间窗"));
    // The entries follow the order of Span's values, because the index is cast to Span and back.
    m_spanBox->addItems({tr("1 分钟"), tr("10 分钟"), tr("1 小时"), tr("全部")});
    m_spanBox->setCurrentIndex(int(m_span));
    connect(m_spanBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setSpan(Span(index)); });

    m_pauseButton = new QPushButton(tr("暂停"), this);
    m_pauseButton->setObjectName(QStringLiteral("pauseButton"));
    m_pauseButton->setAccessibleName(tr("暂停"));
    m_pauseButton->setCheckable(true);
    connect(m_pauseButton, &QPushButton::toggled, this, &TrendWindow::setPaused);

    m_pngButton = new QPushButton(tr("导出图片"), this);
    m_pngButton->setObjectName(QStringLiteral("exportPngButton"));
    m_pngButton->setAccessibleName(tr("导出图片"));
    connect(m_pngButton, &QPushButton::clicked, this, &TrendWindow::chooseAndExportPng);

    m_csvButton = new QPushButton(tr("导出CSV"), this);
    m_csvButton->setObjectName(QStringLiteral("exportCsvButton"));
    m_csvButton->setAccessibleName(tr("导出CSV"));
    connect(m_csvButton, &QPushButton::clicked, this, &TrendWindow::chooseAndExportCsv);

    // Has no parent here; the chart view made below takes ownership of it.
    m_chart = new QChart;
    // Title and legend appear in the exported picture alone (the legend also
    // on screen while several stations are shown).
    m_chart->legend()->hide();
    QFont titleFont = m_chart->titleFont();
    titleFont.setBold(true);
    m_chart->setTitleFont(titleFont);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    auto* plot = new PlotLines(
        m_chart, [this](QPainter* painter, const QRectF& area) { paintLines(painter, area); });
    plot->setZValue(100); // over the grid
    m_plot = plot;
    // The plot area also moves when axis labels or the legend change size, not only when the
    // window does, so the painted area follows the chart's signal.
    connect(m_chart, &QChart::plotAreaChanged, this, [plot](const QRectF& area) {
        plot->setArea(area);
        plot->update();
    });
    m_timeAxis = new QDateTimeAxis(m_chart);
    // A one-minute range gives the axis a sensible look until the first redraw() sets the real
    // one.
    m_timeAxis->setFormat(timeScale(0, 60'000).format);
    m_timeAxis->setTickCount(timeScale(0, 60'000).ticks);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);

    m_stationBox = new QComboBox(this);
    m_stationBox->setObjectName(QStringLiteral("stationBox"));
    m_stationBox->setAccessibleName(tr("站点"));
    m_stationBox->setToolTip(tr("显示全部站点或其中一个站点的曲线"));
    m_stationBox->addItem(tr("全部站点"), 0);
    // With one station there is nothing to choose.
    m_stationBox->hide();
    connect(m_stationBox, &QComboBox::activated, this,
            [this](int index) { showStation(m_stationBox->itemData(index).toInt()); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("时间窗"), this));
    top->addWidget(m_spanBox);
    top->addWidget(m_pauseButton);
    top->addWidget(m_stationBox);
    for (int ch = 0; ch < kChannels; ++ch) {
        const QString label = labelOf(ch);
        const QColor colour = colourOf(ch);
        auto* axis = new QValueAxis(m_chart);
        axis->setTitleText(unitOf(ch));
        axis->setLabelsColor(colour);
        axis->setTitleBrush(colour);
        axis->setLinePenColor(colour);
        // Only the first channel draws a grid; the axes have steps of their own, and their grids
        // would lie across each other.
        axis->setGridLineVisible(ch == 0);
        m_chart->addAxis(axis, sideOf(ch));
        m_axes[std::size_t(ch)] = axis;

        auto* box = new QCheckBox(label, this);
        box->setObjectName(checkBoxName(ch));
        box->setAccessibleName(label);
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, ch](bool on) { setChannelVisible(ch, on); });
        m_show[std::size_t(ch)] = box;
        top->addWidget(box);
    }
    // One set of lines exists before any reading, and the first station takes it over. onReading()
    // adds more only when the number of stations outgrows the lines.
    addLine();
    top->addStretch();
    top->addWidget(m_pngButton);
    top->addWidget(m_csvButton);

    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setAccessibleName(tr("趋势图"));
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setMouseTracking(true);
    // Mouse moves arrive at the viewport, and without tracking only while a button is held.
    // Tracking and the filter together let the readout follow a free pointer.
    m_view->viewport()->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);

    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("scrollBar"));
    m_scroll->setAccessibleName(tr("回看"));
    m_scroll->setEnabled(false);
    // The bar's value is the right edge of the shown range, in seconds after the oldest shown
    // reading: 120 ends the view two minutes after it. While running, the newest reading decides
    // the edge and the bar is ignored.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int seconds) {
        const auto held = m_readings.timeSpan(shownLines());
        if (!m_paused || !held)
            return;
        m_pausedEnd = std::min(held->first + qint64(seconds) * 1000, held->second);
        redraw();
    });

    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("readoutLabel"));
    m_readout->setAccessibleName(tr("读数"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setAccessibleName(tr("状态"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_readout, 1);
    bottom->addWidget(m_status);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_scroll);
    layout->addLayout(bottom);

    // At most four redraws a second: each lays out every axis again (Qt
    // Charts sets each label anew when the time axis moves).
    m_repaint.setInterval(250);
    connect(&m_repaint, &QTimer::timeout, this, [this] {
        // A hidden window skips the work and loses nothing: readings are still stored, and
        // showEvent() asks for a full redraw.
        if (!isVisible())
            return;
        // During a pause the picture stays, but the bar's range still grows with the readings that
        // come in.
        if (m_paused)
            updateScrollBar();
        else if (redrawDue())
            redraw();
    });
    m_repaint.start();
    m_sinceRedraw.start();
}

void TrendWindow::addLine() {
    // Taken before the push, so the new line's dash pattern matches the index its station has in
    // m_readings.
    const int index = int(m_lines.size());
    Line line;
    for (int ch = 0; ch < kChannels; ++ch) {
        auto* series = new QLineSeries(m_chart);
        series->setObjectName(QString::fromLatin1(channelAt(ch).key));
        series->setPen(linePen(colourOf(ch), index));
        // The series must belong to the chart before an axis can be attached to it.
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_axes[std::size_t(ch)]);
        line.entry[std::size_t(ch)] = series;
    }
    m_lines.push_back(std::move(line));
}

void TrendWindow::onReading(const core::Reading& reading) {
    const int before = m_readings.count();
    const int first = m_readings.address(0);
    // A reading that is not taken changes nothing, so no redraw is asked for.
    if (!m_readings.append(reading))
        return;
    // Drawing is left to the timer, so a burst of readings costs one redraw.
    m_dirty = true;
    // A new station shows as a higher count or, with the count unchanged, as another address at
    // index 0. Both were noted before the append for this comparison.
    if (m_readings.count() == before && m_readings.address(0) == first)
        return;
    // A station came in: its lines, its entry in the list, the legend.
    while (int(m_lines.size()) < m_readings.count())
        addLine();
    updateStationBox();
    showLines();
}

// The address argument is not used; the reading takes the same way as the window's own.
void TrendWindow::onStationReading(int, const core::Reading& reading) {
    onReading(reading);
}

// List and legend hold finished texts, so both are written again with the new names.
void TrendWindow::setStationNamer(StationNamer namer) {
    m_namer = std::move(namer);
    updateStationBox();
    updateLegend();
}

QString TrendWindow::stationLabel(int address) const {
    const QString name = m_namer ? m_namer(address) : QString();
    return name.isEmpty() ? tr("地址 %1").arg(address) : name;
}

void TrendWindow::updateStationBox() {
    const QSignalBlocker quiet(m_stationBox);
    while (m_stationBox->count() > 1)
        m_stationBox->removeItem(1);
    const QList<int> addresses = m_readings.addresses();
    for (int address : addresses)
        m_stationBox->addItem(stationLabel(address), address);
    // A shown station that is not in the list, or 0, leads to the first entry.
    m_stationBox->setCurrentIndex(std::max(0, m_stationBox->findData(m_shownStation)));
    m_stationBox->setVisible(addresses.size() > 1);
}

void TrendWindow::showStation(int address) {
    // An address without readings falls back to 0, all stations, so the chart is never filtered
    // down to a station it does not know.
    m_shownStation = m_readings.indexOf(address) ? address : 0;
    {
        const QSignalBlocker quiet(m_stationBox);
        m_stationBox->setCurrentIndex(std::max(0, m_stationBox->findData(m_shownStation)));
    }
    showLines();
    // The newly chosen station may cover another time. With the view paused at 10:05 and its last
    // reading at 10:03, the edge moves back to 10:03.
    if (const auto held = m_readings.timeSpan(shownLines()))
        m_pausedEnd = std::clamp(m_pausedEnd, held->first, held->second);
    updateScrollBar();
    redraw();
}

QList<int> TrendWindow::shownLines() const {
    QList<int> lines;
    for (int i = 0; i < m_readings.count(); ++i)
        if (lineShown(i))
            lines << i;
    return lines;
}

bool TrendWindow::lineShown(int index) const {
    return m_shownStation == 0 || m_readings.address(index) == m_shownStation;
}

// Null for an address without readings. The chart owns the series, so callers must not delete it.
QLineSeries* TrendWindow::series(int channel, int address) const {
    const auto index = m_readings.indexOf(address);
    return index ? m_lines[std::size_t(*index)].entry[std::size_t(channel)] : nullptr;
}

// A copy of what the last redraw() fetched, thinned to the plot's columns; empty for an unknown
// station or one not shown.
QList<QPointF> TrendWindow::points(int channel, int address) const {
    const auto index = m_readings.indexOf(address);
    return index ? m_lines[std::size_t(*index)].points[std::size_t(channel)] : QList<QPointF>();
}

// Visibility is kept in the series, where paintLines() looks it up. The plot item needs its own
// update because it, and not the series, draws the lines.
void TrendWindow::showLines() {
    for (int i = 0; i < int(m_lines.size()); ++i)
        for (int ch = 0; ch < kChannels; ++ch)
            m_lines[std::size_t(i)].entry[std::size_t(ch)]->setVisible(
                lineShown(i) && m_show[std::size_t(ch)]->isChecked());
    updateLegend();
    m_plot->update();
}

void TrendWindow::updateLegend() {
    // One station's lines are named by the check boxes alone; several
    // stations' lines need the legend to tell whose each is. Beside the
    // plot, a line a row, each name is whole (above it, in one row, Qt
    // Charts cuts them short to fit).
    const bool several = shownLines().size() > 1;
    for (int i = 0; i < int(m_lines.size()); ++i)
        for (int ch = 0; ch < kChannels; ++ch) {
            const QString channel = labelOf(ch);
            m_lines[std::size_t(i)].entry[std::size_t(ch)]->setName(
                several ? QStringLiteral("%1 %2").arg(stationLabel(m_readings.address(i)), channel)
                        : channel);
        }
    m_chart->legend()->setAlignment(several ? Qt::AlignRight : Qt::AlignTop);
    m_chart->legend()->setVisible(several);
}

qint64 TrendWindow::spanMs() const {
    switch (m_span) {
    case Span::Minute:
        return 60'000;
    case Span::TenMinutes:
        return 600'000;
    case Span::Hour:
        return 3'600'000;
    case Span::All:
        break;
    }
    // Zero means no fixed length, so callers have to treat Span::All on its own or set a minimum.
    return 0;
}

void TrendWindow::setSpan(Span span) {
    m_span = span;
    // Changing the box signals back into this method once. That inner call finds the index already
    // right, so the recursion ends there.
    if (m_spanBox->currentIndex() != int(span))
        m_spanBox->setCurrentIndex(int(span));
    updateScrollBar();
    redraw();
}

void TrendWindow::setPaused(bool paused) {
    m_paused = paused;
    if (m_pauseButton->isChecked() != paused)
        m_pauseButton->setChecked(paused);
    m_pauseButton->setText(paused ? tr("继续") : tr("暂停"));
    const auto held = m_readings.timeSpan(shownLines());
    // Pausing starts at the newest shown reading, and the scroll bar moves the edge from there.
    // Without readings it is 0, and shownRange() does not use it.
    m_pausedEnd = held ? held->second : 0;
    updateScrollBar();
    redraw();
}

void TrendWindow::setChannelVisible(int channel, bool visible) {
    QCheckBox* box = m_show[std::size_t(channel)];
    if (box->isChecked() != visible)
        box->setChecked(visible);
    // A channel switched on appears only for stations that the station filter lets through. No
    // redraw() is needed, since it fetches points for hidden channels as well.
    for (int i = 0; i < int(m_lines.size()); ++i)
        m_lines[std::size_t(i)].entry[std::size_t(channel)]->setVisible(visible && lineShown(i));
    m_axes[std::size_t(channel)]->setVisible(visible);
    m_plot->update();
}

std::pair<qint64, qint64> TrendWindow::shownRange() const {
    const auto held = m_readings.timeSpan(shownLines());
    if (!held) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Without readings the axis ends now and spans at least a minute, also for Span::All,
        // whose length is 0.
        return {now - std::max<qint64>(spanMs(), 60'000), now};
    }
    const qint64 end = m_paused ? m_pausedEnd : held->second;
    const qint64 first = held->first;
    // The range never starts before the oldest reading: with 30 seconds held and one minute
    // chosen, only the 30 seconds are shown.
    const qint64 from = m_span == Span::All ? first : std::max(end - spanMs(), first);
    // A single reading would start and end at the same moment; one second is the least, so the
    // axis keeps a width.
    return {from, std::max(end, from + 1000)};
}

int TrendWindow::columns() const {
    const int width = int(m_chart->plotArea().width());
    // Before the first layout the plot area has no width and the view's stands in for it. The
    // result is at least 1 because redrawDue() divides by it.
    return std::max(width > 0 ? width : m_view->width(), 1);
}

void TrendWindow::updateScrollBar() {
    const auto held = m_readings.timeSpan(shownLines());
    const bool scrollable = m_paused && m_span != Span::All && held;
    m_scroll->setEnabled(scrollable);
    if (!scrollable)
        return;
    const qint64 first = held->first;
    const auto toSeconds = [first](qint64 t) { return int((t - first) / 1000); };
    // Setting range and value would otherwise reach the bar's slot, which would move the paused
    // edge to a whole second and redraw.
    const QSignalBlocker block(m_scroll);
    // With five minutes held and one shown, the edge runs from 60 to 300. With only 40 seconds
    // held both limits are 40, and there is nothing to scroll.
    m_scroll->setRange(std::min(toSeconds(first + spanMs()), toSeconds(held->second)),
                       toSeconds(held->second));
    m_scroll->setPageStep(int(spanMs() / 1000));
    // A click moves a tenth of the span: 6 seconds for a minute, 360 for an hour.
    m_scroll->setSingleStep(std::max(1, int(spanMs() / 10'000)));
    m_scroll->setValue(toSeconds(m_pausedEnd));
}

bool TrendWindow::redrawDue() const {
    // A new size or a window just shown needs other points even when no reading came in.
    if (m_resized)
        return true;
    if (!m_dirty)
        return false;
    // New readings show when the newest has moved the chart by a pixel
    // column or more (a column holds the smallest and the largest value of
    // its time, so nothing is lost), and a second after they came at the
    // latest: at a poll every 50 ms and ten minutes shown, a redraw every
    // 0.8 s instead of ten a second.
    const auto held = m_readings.timeSpan(shownLines());
    const auto [from, to] = m_drawnRange;
    // With an hour over 900 columns, one column is 4000 ms, so there the one-second limit decides.
    return !held || held->second - to >= (to - from) / columns() || m_sinceRedraw.hasExpired(1000);
}

void TrendWindow::redraw() {
    m_dirty = false;
    m_resized = false;
    m_sinceRedraw.start();
    const auto [from, to] = shownRange();
    const int cols = columns();
    // Fixes the range that paintLines() and showReadout() convert with, so both match the points
    // fetched below even when newer readings come in meanwhile.
    setTimeRange(from, to);
    const QList<int> shown = shownLines();
    // Hidden channels are prepared too, so a check box can bring a line back with a mere repaint.
    for (int ch = 0; ch < kChannels; ++ch) {
        std::optional<std::pair<double, double>> extent;
        for (int i = 0; i < int(m_lines.size()); ++i) {
            QList<QPointF>& points = m_lines[std::size_t(i)].points[std::size_t(ch)];
            if (!shown.contains(i)) {
                // Drops the points of a station no longer shown, so points() does not hand out old
                // ones.
                points.clear();
                continue;
            }
            const record::ReadingStore& store = m_readings.store(i);
            // A NaN point breaks the line (paintLines()).
            points = store.series(ch, from, to, cols);
            // The stations shown share one axis per channel, so its extent is the union of theirs:
            // 18 to 22 and 20 to 27 give 18 to 27.
            if (const auto e = store.extent(ch, from, to))
                extent = extent ? std::pair{std::min(extent->first, e->first),
                                            std::max(extent->second, e->second)}
                                : *e;
        }
        setScale(ch, extent);
    }
    m_plot->update();
}

void TrendWindow::setTimeRange(qint64 from, qint64 to) {
    m_drawnRange = {from, to};
    const TimeScale scale = timeScale(from, to);
    if (m_timeAxis->tickCount() != scale.ticks)
        m_timeAxis->setTickCount(scale.ticks);
    if (m_timeAxis->format() != scale.format)
        m_timeAxis->setFormat(scale.format);
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
}

void TrendWindow::setScale(int channel, std::optional<std::pair<double, double>> extent) {
    const int decimals = core::decimalsOf(channelAt(channel).scaling);
    // A channel without values in the range gets an axis from 0 to 1.
    const ValueScale v =
        extent ? valueScale(extent->first, extent->second, decimals) : valueScale(0, 1, decimals);
    const Scale scale{v.min, v.max, v.ticks, v.decimals};
    Scale& set = m_scales[std::size_t(channel)];
    // An unchanged scale leaves the axis alone and saves a new layout of its labels.
    if (scale == set)
        return;
    QValueAxis* axis = m_axes[std::size_t(channel)];
    // Only the %1 is replaced, so two decimals make the printf format %.2f.
    if (scale.decimals != set.decimals)
        axis->setLabelFormat(QStringLiteral("%.%1f").arg(scale.decimals));
    axis->setRange(scale.min, scale.max);
    axis->setTickCount(scale.ticks);
    set = scale;
}

void TrendWindow::paintLines(QPainter* painter, const QRectF& plot) const {
    const auto [from, to] = m_drawnRange;
    // Pixels per millisecond: 900 pixels for one minute give 0.015, so a point ten seconds after
    // the start lies 150 pixels in.
    const double xScale = plot.width() / double(std::max<qint64>(to - from, 1));
    QPolygonF run;
    const auto stroke = [&] {
        // A reading alone between two gaps has no line to belong to and would vanish, so it is
        // drawn as a dot.
        if (run.size() == 1)
            painter->drawPoint(run.front());
        else if (run.size() > 1)
            painter->drawPolyline(run);
        run.clear();
    };
    for (const Line& line : m_lines)
        for (int ch = 0; ch < kChannels; ++ch) {
            const QLineSeries* entry = line.entry[std::size_t(ch)];
            const Scale& scale = m_scales[std::size_t(ch)];
            // Skips a scale without height, such as one not set yet, before it is divided by.
            if (!entry->isVisible() || scale.max <= scale.min)
                continue;
            const double yScale = plot.height() / (scale.max - scale.min);
            painter->setPen(entry->pen());
            for (const QPointF& p : line.points[std::size_t(ch)]) {
                if (std::isnan(p.y())) {
                    stroke();
                    continue;
                }
                // Screen y grows downwards, so values are measured up from the bottom edge.
                run << QPointF(plot.left() + (p.x() - double(from)) * xScale,
                               plot.bottom() - (p.y() - scale.min) * yScale);
            }
            // The last run has no gap after it to end it, and it must be drawn before the next
            // channel changes the pen.
            stroke();
        }
}

void TrendWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The column count depends on the width. Only a mark is set, so dragging the border does not
    // fetch points at each step.
    m_resized = true;
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_resized = true;
}

bool TrendWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport() && event->type() == QEvent::MouseMove)
        showReadout(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The move is only looked at and still reaches the view.
    return QWidget::eventFilter(watched, event);
}

void TrendWindow::showReadout(const QPoint& viewPos) {
    const QPointF chartPos = m_chart->mapFromScene(m_view->mapToScene(viewPos));
    const QList<int> shown = shownLines();
    // Nothing is shown without readings or while the pointer is over the axes and margins.
    if (!m_readings.timeSpan(shown) || !m_chart->plotArea().contains(chartPos)) {
        m_readout->clear();
        return;
    }
    const QRectF plot = m_chart->plotArea();
    const auto [from, to] = m_drawnRange;
    // The inverse of the mapping in paintLines(): the middle of a one-minute plot is 30 seconds
    // after its start.
    const auto t = from + qint64((chartPos.x() - plot.left()) / plot.width() * double(to - from));
    const auto timeText = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    // One station: the nearest reading's time and values. Several: the time
    // pointed at, then each station's nearest reading.
    const bool several = shown.size() > 1;
    QStringList parts;
    if (several)
        parts << timeText(t);
    for (int i : shown) {
        const record::ReadingStore& store = m_readings.store(i);
        const auto index = store.nearest(t);
        if (!index)
            continue;
        const record::ReadingStore::Sample s = store.sample(*index);
        parts << (several ? stationLabel(m_readings.address(i)) + tr("：") : timeText(s.timeMs));
        // A failed sample has no values to list, so the loop below is skipped for it.
        if (!s.ok)
            parts << tr("无数据");
        for (int ch = 0; ch < kChannels && s.ok; ++ch) {
            const double v = s.values[std::size_t(ch)];
            // Lists what the chart shows: values missing from the reading and channels switched
            // off are left out.
            if (!std::isnan(v) && m_show[std::size_t(ch)]->isChecked())
                parts << QStringLiteral("%1 %2 %3")
                             .arg(tr(channelAt(ch).trendLabel), number(v), unitOf(ch));
        }
    }
    m_readout->setText(parts.join(QStringLiteral("  ")));
}

QString TrendWindow::pictureTitle() const {
    QList<int> addresses;
    for (int i : shownLines())
        if (m_readings.address(i) > 0)
            addresses << m_readings.address(i);
    // Sorted as numbers, so 2 comes before 10, whatever order the stations came in.
    std::sort(addresses.begin(), addresses.end());
    QStringList stations;
    for (int address : addresses)
        stations << QString::number(address);
    QStringList channels;
    for (int ch = 0; ch < kChannels; ++ch)
        if (m_show[std::size_t(ch)]->isChecked())
            channels << tr(channelAt(ch).trendLabel);
    const auto [from, to] = shownRange();
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(from);
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(to);
    // The end's date only when it is another day than the start's.
    const QString range =
        tr("%1 至 %2")
            .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 end.toString(end.date() == start.date() ? QStringLiteral("HH:mm:ss")
                                                         : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QStringList parts;
    if (!stations.isEmpty())
        parts << tr("地址 %1").arg(stations.join(tr("、")));
    if (!channels.isEmpty())
        parts << channels.join(tr("、"));
    parts << range;
    return parts.join(QStringLiteral("  ·  "));
}

QPixmap TrendWindow::titledPicture() {
    // On screen the check boxes name the channels (and the legend the
    // stations, when there are several); a picture seen on its own carries
    // its title and legend, for the time of the grab.
    m_chart->setTitle(pictureTitle());
    m_chart->legend()->show();
    // A layout is otherwise recalculated later, and the grab would catch the title and legend
    // before they had their place.
    m_chart->layout()->activate();
    const QPixmap grabbed = m_view->grab();
    // Puts the legend back to what the number of shown stations calls for, which may be hidden.
    updateLegend();
    m_chart->setTitle(QString());
    m_chart->layout()->activate();
    return grabbed;
}

bool TrendWindow::exportPng(const QString& path, QString* error) {
    // Encoded in memory, then written whole: no half-written picture stays.
    const QPixmap picture = titledPicture();
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QString reason;
    // Each step runs only if the one before it worked. The reason is filled by the write alone, so
    // a failed grab or encoding gives the message without one.
    if (!picture.isNull() && picture.save(&png, "PNG") &&
        serial::writeWholeFile(path, png.data(), &reason))
        return true;
    if (error)
        *error = reason.isEmpty() ? tr("无法写入 %1").arg(path)
                                  : tr("无法写入 %1（%2）").arg(path, reason);
    return false;
}

bool TrendWindow::exportCsv(const QString& path, QString* error) {
    // Worked out afresh, so the file can include readings newer than the last redraw. The station
    // filter applies; the channel check boxes are not passed on.
    const auto [from, to] = shownRange();
    return record::exportStations(m_readings, shownLines(), from, to, path, error);
}

void TrendWindow::chooseAndExportPng() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(this, tr("导出图片"), dir, QStringLiteral("PNG (*.png)"));
    // A cancelled dialog leaves the last status text standing.
    if (path.isEmpty())
        return;
    QString error;
    // The condition runs first, so the error text is filled by the time the other branch reads it.
    m_status->setText(exportPng(path, &error) ? tr("已导出 %1").arg(path) : error);
}

void TrendWindow::chooseAndExportCsv() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(this, tr("导出CSV"), dir, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    // The status line gets either the path or the error, replacing the result of an earlier
    // export.
    m_status->setText(exportCsv(path, &error) ? tr("已导出 %1").arg(path) : error);
}

// Both senders are plain QObjects whose signals are looked up by name at run time, so the
// signatures must match as text. If either is missing the result is null, and the unique_ptr
// deletes the window along with a connection already made. On success the caller owns a window
// without a parent.
TrendWindow* makeTrendWindow(QObject* monitor, QObject* workbench) {
    auto trend = std::make_unique<TrendWindow>();
    if (!QObject::connect(monitor, SIGNAL(reading(core::Reading)), trend.get(),
                          SLOT(onReading(core::Reading))) ||
        !QObject::connect(workbench, SIGNAL(stationReading(int, core::Reading)), trend.get(),
                          SLOT(onStationReading(int, core::Reading))))
        return nullptr;
    return trend.release();
}

} // namespace ui
