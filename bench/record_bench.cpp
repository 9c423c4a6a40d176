// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the recording and the trend chart: 24 h of readings into the
// store and the redraw at 24 h shown (decimation plus QLineSeries::replace),
// the store's memory, and the CSV writer's rate and CPU per row.
#include "record/csvwriter.h"
#include "record/readingstore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QFile>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QThread>
#include <QValueAxis>

namespace {

// Reads the VmRSS line of the process's own status: dropping the six-character label and trimming
// leaves something like "12345 kB", whose first word is the figure. -1 means that the file or the
// line was not there; the caller subtracts two results, so both must be real for the difference to
// mean anything.
long residentKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ')[0].toLong();
    return -1;
}

// Counts the CPU time of every thread of the process and none of the time spent sleeping; only the
// difference of two calls is of use.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty; an
// even count gives the upper of the two middle values, the 26th smallest of 50.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

core::Reading sampleReading(qint64 ms, int i) {
    core::Reading r;
    r.time = QDateTime::fromMSecsSinceEpoch(ms);
    r.address = 1;
    r.values = {QString::number(1000 + i % 500), "25.3", "45.6", "3.2"};
    r.registers = {std::uint16_t(1000 + i % 500), 2530, 4560, 320};
    r.rttMs = 23.4;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    constexpr int kReadings = 86'400;
    constexpr int kColumns = 1000;

    const long rssBefore = residentKb();
    record::ReadingStore store;
    // One reading per second, ending a second before now: the last one lies at t0 + 86,399,000 ms.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - qint64(kReadings) * 1000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kReadings; ++i) {
        const double x = i;
        // Readings 0, 997, 1994 and so on count as failed, 87 in all, and carry NaN in all four
        // channels, so the redraws below also meet gaps.
        const bool failed = i % 997 == 0;
        const double nan = std::nan("");
        std::array<double, record::ReadingStore::kChannels> values = {
            1000 + 500 * std::sin(x / 300), 20 + 5 * std::sin(x / 900), 50 + 20 * std::cos(x / 700),
            3 + std::sin(x / 60)};
        if (failed)
            values.fill(nan);
        store.append(t0 + qint64(i) * 1000, values, !failed);
    }
    const double appendMs = double(timer.nsecsElapsed()) / 1e6;
    const long rssAfter = residentKb();
    std::printf("store: %d readings x 4 channels appended in %.1f ms (%.2f us each)\n", kReadings,
                appendMs, appendMs * 1000 / kReadings);
    std::printf("store: %.1f MB by capacity (%lld readings), resident +%.1f MB\n",
                double(store.byteSize()) / 1048576, qlonglong(store.capacity()),
                double(rssAfter - rssBefore) / 1024);

    // The series sit in a shown chart, so replace() pays for the geometry
    // as in the trend window; "painted" adds a synchronous repaint.
    auto* chart = new QChart;
    // The view takes over the chart, and the chart the axes and series added to it; the list of
    // series only borrows its pointers.
    QChartView view(chart);
    view.resize(1200, 600);
    view.show();
    auto* timeAxis = new QValueAxis;
    chart->addAxis(timeAxis, Qt::AlignBottom);
    QList<QLineSeries*> series;
    for (int ch = 0; ch < 4; ++ch) {
        auto* s = new QLineSeries;
        chart->addSeries(s);
        auto* axis = new QValueAxis;
        axis->setRange(-100, 2000);
        chart->addAxis(axis, ch < 2 ? Qt::AlignLeft : Qt::AlignRight);
        // Both axes have to be in the chart before the series can be attached to them.
        s->attachAxis(timeAxis);
        s->attachAxis(axis);
        series << s;
    }
    // Lets the pending show and layout events run before the timing starts.
    app.processEvents();
    // One timer runs through each round, so the three figures are cumulative: decimation, then
    // that plus the replacement, then that plus the painting.
    auto redraw = [&](qint64 from, qint64 to) {
        std::vector<double> decimate;
        std::vector<double> total;
        std::vector<double> painted;
        timeAxis->setRange(double(from), double(to));
        for (int round = 0; round < 50; ++round) {
            QElapsedTimer t;
            t.start();
            std::array<QList<QPointF>, 4> pts;
            for (int ch = 0; ch < 4; ++ch)
                pts[std::size_t(ch)] = store.series(ch, from, to, kColumns);
            decimate.push_back(double(t.nsecsElapsed()) / 1e6);
            for (int ch = 0; ch < 4; ++ch)
                series[ch]->replace(pts[std::size_t(ch)]);
            total.push_back(double(t.nsecsElapsed()) / 1e6);
            // Paints before it returns, where update() would only queue the work and leave it out
            // of the time.
            view.viewport()->repaint();
            painted.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        return std::tuple{median(decimate), median(total), median(painted)};
    };
    const qint64 last = store.lastTime();
    // Each span is counted back from the newest reading; the 24 h one starts at t0 - 1000, a
    // second before the oldest, and so covers the whole store.
    for (const auto& [name, span] :
         {std::pair{"1 min", qint64(60'000)}, std::pair{"1 h", qint64(3'600'000)},
          std::pair{"24 h", qint64(kReadings) * 1000}}) {
        const auto [dec, all, paint] = redraw(last - span, last);
        std::printf("redraw %-5s shown, 4 channels to %d columns: median %.3f ms "
                    "(decimation %.3f ms; painted %.3f ms), %lld points in channel 0\n",
                    name, kColumns, all, dec, paint, qlonglong(series[0]->count()));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("bench.csv");
    {
        record::CsvWriter writer;
        if (!writer.open(path)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
            return 1;
        }
        constexpr int kRows = 20'000;
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSeconds();
        // The time stamps are 50 ms apart, but the rows are written back to back; building each
        // reading is part of the measured cost.
        for (int i = 0; i < kRows; ++i)
            writer.append(sampleReading(t0 + i * 50, i));
        const double secs = double(t.nsecsElapsed()) / 1e9;
        std::printf("csv: %d rows written one write(2) each in %.3f s: %.0f rows/s, "
                    "%.1f us CPU per row\n",
                    kRows, secs, kRows / secs, (cpuSeconds() - cpu0) * 1e6 / kRows);
    }
    {
        // Paced as a recording at 20 polls per second: CPU share of the writer.
        record::CsvWriter writer;
        writer.open(dir.filePath("paced.csv"));
        constexpr int kRows = 100;
        const double cpu0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kRows; ++i) {
            writer.append(sampleReading(t0 + i * 50, i));
            // Due times count from the start, 50 ms for row 0 and 100 ms for row 1, so a slow
            // append shortens the next sleep and delays do not add up.
            const qint64 due = qint64(i + 1) * 50;
            if (due > t.elapsed())
                QThread::msleep(quint64(due - t.elapsed()));
        }
        const double cpu = cpuSeconds() - cpu0;
        const double wall = double(t.nsecsElapsed()) / 1e9;
        // At 50 us of CPU per row, the last figure would be 50 us / 50 ms = 0.1 %.
        std::printf("csv at 20 rows/s: %.1f us CPU per row, %.3f %% of one core "
                    "(%.1f %% of a 50 ms poll)\n",
                    cpu * 1e6 / kRows, 100 * cpu / wall, 100 * cpu / kRows / 0.050);
    }
    return 0;
}
