// SPDX-License-Identifier: GPL-3.0-or-later
#include "trendwindow.h"

#include "serial/outputfile.h"

#include <algorithm>
#include <cmath>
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
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QValueAxis>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr int kChannels = record::ReadingStore::kChannels;

struct ChannelLook {
    const char* label; // check box and readout
    const char* unit;  // axis title
    const char* objectName;
    QColor color;
    Qt::Alignment side;
};

const std::array<ChannelLook, kChannels> kLook = {{
    {QT_TRANSLATE_NOOP("ui::TrendWindow", "照度"), "LX", "showIlluminance",
     QColor(0xC0, 0x80, 0x00), Qt::AlignLeft},
    {QT_TRANSLATE_NOOP("ui::TrendWindow", "温度"), "℃", "showTemperature", QColor(0xC0, 0x20, 0x20),
     Qt::AlignLeft},
    {QT_TRANSLATE_NOOP("ui::TrendWindow", "湿度"), "%RH", "showHumidity", QColor(0x20, 0x60, 0xC0),
     Qt::AlignRight},
    {QT_TRANSLATE_NOOP("ui::TrendWindow", "风速"), "m/S", "showWind", QColor(0x20, 0x90, 0x40),
     Qt::AlignRight},
}};

QString number(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

TrendWindow::TrendWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(tr("趋势"));
    setAccessibleName(tr("趋势"));
    resize(960, 560);

    m_spanBox = new QComboBox(this);
    m_spanBox->setObjectName(QStringLiteral("spanBox"));
    m_spanBox->setAccessibleName(tr("时间窗"));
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

    m_chart = new QChart;
    // Title and legend appear in the exported picture alone.
    m_chart->legend()->hide();
    QFont titleFont = m_chart->titleFont();
    titleFont.setBold(true);
    m_chart->setTitleFont(titleFont);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTickCount(7);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("时间窗"), this));
    top->addWidget(m_spanBox);
    top->addWidget(m_pauseButton);
    for (int ch = 0; ch < kChannels; ++ch) {
        const ChannelLook& look = kLook[std::size_t(ch)];
        const QString label =
            QStringLiteral("%1 (%2)").arg(tr(look.label), QString::fromUtf8(look.unit));
        auto* series = new QLineSeries(m_chart);
        series->setObjectName(QString::fromLatin1(core::kChannelNames[std::size_t(ch)]));
        series->setName(label);
        series->setPen(QPen(look.color, 1.5));
        m_chart->addSeries(series);
        auto* axis = new QValueAxis(m_chart);
        axis->setTitleText(QString::fromUtf8(look.unit));
        axis->setLabelsColor(look.color);
        axis->setTitleBrush(look.color);
        axis->setLinePenColor(look.color);
        axis->setGridLineVisible(ch == 0);
        m_chart->addAxis(axis, look.side);
        series->attachAxis(m_timeAxis);
        series->attachAxis(axis);
        m_series[std::size_t(ch)] = series;
        m_axes[std::size_t(ch)] = axis;

        auto* box = new QCheckBox(label, this);
        box->setObjectName(QString::fromLatin1(look.objectName));
        box->setAccessibleName(label);
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, ch](bool on) { setChannelVisible(ch, on); });
        m_show[std::size_t(ch)] = box;
        top->addWidget(box);
    }
    top->addStretch();
    top->addWidget(m_pngButton);
    top->addWidget(m_csvButton);

    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setAccessibleName(tr("趋势图"));
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);

    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("scrollBar"));
    m_scroll->setAccessibleName(tr("回看"));
    m_scroll->setEnabled(false);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int seconds) {
        if (!m_paused || m_store.isEmpty())
            return;
        m_pausedEnd = std::min(m_store.firstTime() + qint64(seconds) * 1000, m_store.lastTime());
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

    m_repaint.setInterval(100); // at most ten redraws a second
    connect(&m_repaint, &QTimer::timeout, this, [this] {
        if (!isVisible())
            return;
        if (m_paused)
            updateScrollBar();
        else if (m_dirty)
            redraw();
    });
    m_repaint.start();
}

void TrendWindow::onReading(const core::Reading& reading) {
    m_store.append(reading);
    m_dirty = true;
    // Address 0 is the broadcast, never a station that answered.
    const auto at = std::lower_bound(m_stations.begin(), m_stations.end(), reading.address);
    if (reading.address > 0 && (at == m_stations.end() || *at != reading.address))
        m_stations.insert(at, reading.address);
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
    return 0;
}

void TrendWindow::setSpan(Span span) {
    m_span = span;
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
    m_pausedEnd = m_store.isEmpty() ? 0 : m_store.lastTime();
    updateScrollBar();
    redraw();
}

void TrendWindow::setChannelVisible(int channel, bool visible) {
    QCheckBox* box = m_show[std::size_t(channel)];
    if (box->isChecked() != visible)
        box->setChecked(visible);
    m_series[std::size_t(channel)]->setVisible(visible);
    m_axes[std::size_t(channel)]->setVisible(visible);
}

std::pair<qint64, qint64> TrendWindow::shownRange() const {
    if (m_store.isEmpty()) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        return {now - std::max<qint64>(spanMs(), 60'000), now};
    }
    const qint64 end = m_paused ? m_pausedEnd : m_store.lastTime();
    const qint64 first = m_store.firstTime();
    const qint64 from = m_span == Span::All ? first : std::max(end - spanMs(), first);
    return {from, std::max(end, from + 1000)};
}

int TrendWindow::columns() const {
    const int width = int(m_chart->plotArea().width());
    return std::max(width > 0 ? width : m_view->width(), 1);
}

void TrendWindow::updateScrollBar() {
    const bool scrollable = m_paused && m_span != Span::All && !m_store.isEmpty();
    m_scroll->setEnabled(scrollable);
    if (!scrollable)
        return;
    const qint64 first = m_store.firstTime();
    const auto toSeconds = [first](qint64 t) { return int((t - first) / 1000); };
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(std::min(toSeconds(first + spanMs()), toSeconds(m_store.lastTime())),
                       toSeconds(m_store.lastTime()));
    m_scroll->setPageStep(int(spanMs() / 1000));
    m_scroll->setSingleStep(std::max(1, int(spanMs() / 10'000)));
    m_scroll->setValue(toSeconds(m_pausedEnd));
}

void TrendWindow::redraw() {
    m_dirty = false;
    const auto [from, to] = shownRange();
    const int cols = columns();
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    for (int ch = 0; ch < kChannels; ++ch) {
        // A NaN point breaks the drawn line (a failed poll); Qt Charts skips
        // the segments that touch it.
        m_series[std::size_t(ch)]->replace(m_store.series(ch, from, to, cols));
        const auto extent = m_store.extent(ch, from, to);
        double low = extent ? extent->first : 0;
        double high = extent ? extent->second : 1;
        const double margin =
            high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
        m_axes[std::size_t(ch)]->setRange(low - margin, high + margin);
        m_axes[std::size_t(ch)]->applyNiceNumbers();
    }
}

void TrendWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dirty = true;
}

void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_dirty = true;
}

bool TrendWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport() && event->type() == QEvent::MouseMove)
        showReadout(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QWidget::eventFilter(watched, event);
}

void TrendWindow::showReadout(const QPoint& viewPos) {
    const QPointF chartPos = m_chart->mapFromScene(m_view->mapToScene(viewPos));
    if (m_store.isEmpty() || !m_chart->plotArea().contains(chartPos)) {
        m_readout->clear();
        return;
    }
    const auto t = qint64(m_chart->mapToValue(chartPos, m_series[0]).x());
    const auto index = m_store.nearest(t);
    const record::ReadingStore::Sample s = m_store.sample(*index);
    QStringList parts{QDateTime::fromMSecsSinceEpoch(s.timeMs).toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
    if (!s.ok)
        parts << tr("无数据");
    for (int ch = 0; ch < kChannels && s.ok; ++ch) {
        const double v = s.values[std::size_t(ch)];
        if (!std::isnan(v) && m_series[std::size_t(ch)]->isVisible())
            parts << QStringLiteral("%1 %2 %3")
                         .arg(tr(kLook[std::size_t(ch)].label), number(v),
                              QString::fromUtf8(kLook[std::size_t(ch)].unit));
    }
    m_readout->setText(parts.join(QStringLiteral("  ")));
}

QString TrendWindow::pictureTitle() const {
    QStringList stations;
    for (int address : m_stations)
        stations << QString::number(address);
    QStringList channels;
    for (int ch = 0; ch < kChannels; ++ch)
        if (m_series[std::size_t(ch)]->isVisible())
            channels << tr(kLook[std::size_t(ch)].label);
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
    // On screen the check boxes name the channels; a picture seen on its own
    // carries its title and legend, for the time of the grab.
    m_chart->setTitle(pictureTitle());
    m_chart->legend()->show();
    m_chart->layout()->activate();
    const QPixmap grabbed = m_view->grab();
    m_chart->legend()->hide();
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
    if (!picture.isNull() && picture.save(&png, "PNG") &&
        serial::writeWholeFile(path, png.data(), &reason))
        return true;
    if (error)
        *error = reason.isEmpty() ? tr("无法写入 %1").arg(path)
                                  : tr("无法写入 %1（%2）").arg(path, reason);
    return false;
}

bool TrendWindow::exportCsv(const QString& path, QString* error) {
    const auto [from, to] = shownRange();
    return record::exportRange(m_store, from, to, path, error);
}

void TrendWindow::chooseAndExportPng() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(this, tr("导出图片"), dir, QStringLiteral("PNG (*.png)"));
    if (path.isEmpty())
        return;
    QString error;
    m_status->setText(exportPng(path, &error) ? tr("已导出 %1").arg(path) : error);
}

void TrendWindow::chooseAndExportCsv() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(this, tr("导出CSV"), dir, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    m_status->setText(exportCsv(path, &error) ? tr("已导出 %1").arg(path) : error);
}

TrendWindow* makeTrendWindow(QObject* monitor) {
    auto trend = std::make_unique<TrendWindow>();
    if (!QObject::connect(monitor, SIGNAL(reading(core::Reading)), trend.get(),
                          SLOT(onReading(core::Reading))))
        return nullptr;
    return trend.release();
}

} // namespace ui
