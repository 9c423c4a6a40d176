// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/readingstore.h"

#include <array>
#include <functional>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace ui {

class Workbench;

// The trend window ("趋势"): the four channels against time, each on its own
// axis with its unit, drawn from a ReadingStore decimated to the plot's pixel
// width. Live while polling (redrawn at most ten times a second), or paused
// and scrolled back.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    enum class Span { Minute, TenMinutes, Hour, All };

    explicit TrendWindow(QWidget* parent = nullptr);

    record::ReadingStore& store() { return m_store; }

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
    QLineSeries* series(int channel) const { return m_series[std::size_t(channel)]; }

    // The exported picture's title: the station(s) the readings came from,
    // the channels shown and the time range.
    QString pictureTitle() const;
    // The chart as it is on screen, with pictureTitle() above it and a
    // legend of the channels shown, as PNG, written whole or not at all;
    // false with the reason otherwise.
    bool exportPng(const QString& path, QString* error = nullptr);
    // The readings of the shown range (record::exportRange columns).
    bool exportCsv(const QString& path, QString* error);

public slots:
    void onReading(const core::Reading& reading);
    // Redraws now (the timer calls it when readings came in).
    void redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateScrollBar();
    QPixmap titledPicture();
    void showReadout(const QPoint& viewPos);
    void chooseAndExportPng();
    void chooseAndExportCsv();
    qint64 spanMs() const;

    record::ReadingStore m_store;
    Span m_span = Span::TenMinutes;
    bool m_paused = false;
    bool m_dirty = true;
    qint64 m_pausedEnd = 0;
    QList<int> m_stations; // the addresses of the readings taken, ascending
    QTimer m_repaint;

    QComboBox* m_spanBox = nullptr;
    QPushButton* m_pauseButton = nullptr;
    std::array<QCheckBox*, record::ReadingStore::kChannels> m_show{};
    QPushButton* m_pngButton = nullptr;
    QPushButton* m_csvButton = nullptr;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QScrollBar* m_scroll = nullptr;
    QLabel* m_readout = nullptr;
    QLabel* m_status = nullptr;
    QDateTimeAxis* m_timeAxis = nullptr;
    std::array<QLineSeries*, record::ReadingStore::kChannels> m_series{};
    std::array<QValueAxis*, record::ReadingStore::kChannels> m_axes{};
};

// Makes a trend window fed with the readings of `monitor`, a
// commands::Monitor, connected by its reading(core::Reading) signal (the
// window may come from a module that knows no Monitor); nullptr, when the
// signal is missing.
TrendWindow* makeTrendWindow(QObject* monitor);
// Why makeTrendWindow() gave nullptr.
inline QString noReadingSignal() {
    return QStringLiteral("the monitor has no reading(core::Reading) signal");
}

// Makes a trend window for `monitor`, or nullptr with the reason in *error.
using TrendWindowFactory = std::function<QWidget*(QObject* monitor, QString* error)>;

// Adds the strip's "趋势" button (Ctrl+T): it opens a trend window made by
// `make` and fed with the readings of the workbench's monitor from its first
// opening on. When `make` fails, the button says why in a message box and
// tries again at its next press. (sensortrendloader)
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
using TrendModuleFactory = QWidget* (*)(QObject* monitor);

} // namespace ui
