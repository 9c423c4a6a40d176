// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/stationstores.h"

#include <array>
#include <functional>
#include <optional>
#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QChart;
class QChartView;
class QGraphicsItem;
class QPainter;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace ui {

class Workbench;

// The trend window ("趋势"): the channels against time, each on its own
// axis with its unit, a line per station and channel, drawn from the
// station's ReadingStore decimated to the plot's pixel width. Live while
// polling (redrawn once the newest reading moves the chart by a pixel column,
// a second after new readings at the latest, at most four times a second), or
// paused and scrolled back.
// A line breaks at every reading without a value for its channel (a failed
// or unsent poll, an error reading). Each value axis steps by no less than
// its channel's resolution and labels no more decimals than the channel
// has; the time axis has as many ticks as keep its labels apart.
//
// With one station the window shows its four lines alone. From the second
// station on, a station list picks all or one, each station's lines are
// drawn in a dash pattern and shade of their own in the channel's colour,
// and a legend beside the plot names each line in full: the station, then
// the channel.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    enum class Span { Minute, TenMinutes, Hour, All };
    // A station's name for the legend and the station list, empty when it
    // has none (the address names it then).
    using StationNamer = std::function<QString(int address)>;

    explicit TrendWindow(QWidget* parent = nullptr);

    // The readings of every station.
    const record::StationStores& stations() const { return m_readings; }
    // The first station's readings (its lines are drawn by series(channel)).
    record::ReadingStore& store() { return m_readings.store(0); }

    // Names the stations by `namer` from now on.
    void setStationNamer(StationNamer namer);
    // "地址 7", or the station's name.
    QString stationLabel(int address) const;
    // Shows the lines of one station, or of every station with 0.
    void showStation(int address);
    int shownStation() const { return m_shownStation; }

    void setSpan(Span span);
    Span span() const { return m_span; }
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    void setChannelVisible(int channel, bool visible);

    // The time range shown, ms since the epoch: the chosen span back from
    // the newest reading shown, no further back than the oldest reading held
    // (at least a second), so that a short trend fills the chart.
    std::pair<qint64, qint64> shownRange() const;
    // The pixel columns the series are decimated to.
    int columns() const;
    // A line of the first station: its legend entry (name, pen, whether it
    // is shown). It holds no points: the window draws them (points()).
    QLineSeries* series(int channel) const { return m_lines.front().entry[std::size_t(channel)]; }
    // A line of a station; nullptr for a station without readings.
    QLineSeries* series(int channel, int address) const;
    // The points drawn of a line of the first station, as of the last
    // redraw: x ms since the epoch, y the value, NaN where the line breaks.
    const QList<QPointF>& points(int channel) const {
        return m_lines.front().points[std::size_t(channel)];
    }
    // The points drawn of a station's line; none for a station without readings.
    QList<QPointF> points(int channel, int address) const;

    // The exported picture's title: the station(s) the readings came from,
    // the channels shown and the time range.
    QString pictureTitle() const;
    // The chart as it is on screen, with pictureTitle() above it and a
    // legend of the channels shown, as PNG, written whole or not at all;
    // false with the reason otherwise.
    bool exportPng(const QString& path, QString* error = nullptr);
    // The readings of the shown range and stations (record::exportStations
    // columns).
    bool exportCsv(const QString& path, QString* error);

public slots:
    void onReading(const core::Reading& reading);
    // A reading of another station than the window's poll (the address is
    // the reading's own).
    void onStationReading(int address, const core::Reading& reading);
    // Redraws now (the timer calls it when readings came in).
    void redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int kChannels = record::ReadingStore::kChannels;
    struct Line {
        std::array<QLineSeries*, kChannels> entry{}; // in the legend, no points
        std::array<QList<QPointF>, kChannels> points;
    };
    // A value axis as set last: set again only when it changes.
    struct Scale {
        double min = 0;
        double max = 0;
        int ticks = 0;
        int decimals = -1;
        bool operator==(const Scale&) const = default;
    };

    void addLine();
    // The stores whose lines are shown: every one, or the chosen station's.
    QList<int> shownLines() const;
    bool lineShown(int index) const;
    void showLines();
    void updateStationBox();
    void updateLegend();
    void updateScrollBar();
    QPixmap titledPicture();
    void showReadout(const QPoint& viewPos);
    void setTimeRange(qint64 from, qint64 to);
    void setScale(int channel, std::optional<std::pair<double, double>> extent);
    void paintLines(QPainter* painter, const QRectF& plot) const;
    void chooseAndExportPng();
    void chooseAndExportCsv();
    qint64 spanMs() const;
    bool redrawDue() const;

    record::StationStores m_readings;
    StationNamer m_namer;
    int m_shownStation = 0; // 0: every station
    Span m_span = Span::TenMinutes;
    bool m_paused = false;
    bool m_dirty = true;    // readings came since the last redraw
    bool m_resized = false; // shown or resized since then: redrawn at the next turn
    QElapsedTimer m_sinceRedraw;
    qint64 m_pausedEnd = 0;
    QTimer m_repaint;

    QComboBox* m_spanBox = nullptr;
    QComboBox* m_stationBox = nullptr;
    QPushButton* m_pauseButton = nullptr;
    std::array<QCheckBox*, kChannels> m_show{};
    QPushButton* m_pngButton = nullptr;
    QPushButton* m_csvButton = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QScrollBar* m_scroll = nullptr;
    QLabel* m_readout = nullptr;
    QLabel* m_status = nullptr;
    QDateTimeAxis* m_timeAxis = nullptr;
    std::vector<Line> m_lines; // by the index of the station's store
    std::array<QValueAxis*, kChannels> m_axes{};
    std::array<Scale, kChannels> m_scales{};
    std::pair<qint64, qint64> m_drawnRange{0, 1000}; // the time range of the points
    QGraphicsItem* m_plot = nullptr;                 // draws the lines
};

// Makes a trend window fed with the readings of `monitor`, connected by its
// reading(core::Reading) signal (a commands::Monitor, or the Workbench, whose
// reading() leaves out the bus view's), and with those of the other stations
// of `workbench`, a Workbench, connected by its
// stationReading(int, core::Reading) signal (the window may come from a
// module that knows neither); nullptr, when a signal is missing.
TrendWindow* makeTrendWindow(QObject* monitor, QObject* workbench);
// Why makeTrendWindow() gave nullptr.
inline QString noReadingSignal() {
    return QStringLiteral("the monitor has no reading(core::Reading) signal, or the workbench no "
                          "stationReading(int, core::Reading) signal");
}

// Makes a trend window for `monitor` and `workbench`, or nullptr with the
// reason in *error.
using TrendWindowFactory =
    std::function<QWidget*(QObject* monitor, QObject* workbench, QString* error)>;

// Adds the strip's "趋势" button (Ctrl+T): it opens a trend window made by
// `make` and fed with the readings of the workbench's monitor and its other
// stations from its first opening on. When `make` fails, the button says why in a
// message box and tries again at its next press. (sensortrendloader)
void addTrendWindow(Workbench& workbench, TrendWindowFactory make);
// The same with the window linked into the program. (sensortrend)
void addTrendWindow(Workbench& workbench);

// The trend window of the module sensortool-trend, which alone of the
// program links Qt Charts: the module is loaded with the first window it
// makes, from the first of `paths` that loads and has the factory. The
// module stays loaded from then on. (sensortrendloader)
TrendWindowFactory trendModule(QStringList paths);
// The places of the module for the program in `programDir`: beside the
// program (the build tree, a portable copy), then where it is installed
// relative to the program. (sensortrendloader)
QStringList trendModulePaths(const QString& programDir);
// The module's one export: makeTrendWindow under a C name.
inline constexpr char kTrendModuleFactory[] = "sensortool_trend_window";
using TrendModuleFactory = QWidget* (*)(QObject* monitor, QObject* workbench);

} // namespace ui
