// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"

#include <array>
#include <cstdint>
#include <optional>
#include <QList>
#include <QPointF>
#include <QString>
#include <utility>
#include <vector>

namespace record {

// The readings the trend chart draws from: a ring of fixed capacity (2^17
// readings by default, 36 h at one reading per second) holding the time, the
// channel values as numbers and whether the poll succeeded. When full,
// each new reading drops the oldest. Everything is allocated up front, so the
// memory does not grow while polling.
//
// Beside the ring lies a min/max pyramid: level k keeps, for every aligned
// block of 2^k readings, where that block's smallest and largest value lie.
// The extremes of any range are then found from O(log capacity) blocks, so
// series() costs O(columns × log capacity) whatever the number of readings
// shown, and append() costs O(log capacity).
class ReadingStore {
public:
    static constexpr int kChannels = core::kValueBoxes;
    static constexpr int kDefaultCapacityLog2 = 17;

    struct Sample {
        qint64 timeMs = 0;
        std::array<double, kChannels> values{}; // NaN: no value
        bool ok = false;
    };

    explicit ReadingStore(int capacityLog2 = kDefaultCapacityLog2);

    // The values are the value boxes' texts read with core::parseNumber; a
    // failed poll, or a channel the reply did not carry, has no value there.
    void append(const core::Reading& reading);
    // Times are taken as non-decreasing: one earlier than the last (the
    // clock was set back) is stored as the last time.
    void append(qint64 timeMs, const std::array<double, kChannels>& values, bool ok);
    void clear();

    qsizetype size() const { return static_cast<qsizetype>(std::min<qint64>(m_total, m_capacity)); }
    qsizetype capacity() const { return m_capacity; }
    bool isEmpty() const { return m_total == 0; }
    qint64 firstTime() const; // only when not empty
    qint64 lastTime() const;

    // Index 0 is the oldest reading held.
    Sample sample(qsizetype index) const;
    // The first index whose time is at or after timeMs (size() if none).
    qsizetype lowerBound(qint64 timeMs) const;
    // The index of the reading closest in time.
    std::optional<qsizetype> nearest(qint64 timeMs) const;

    // Smallest and largest value of a channel over [fromMs, toMs], if any.
    std::optional<std::pair<double, double>> extent(int channel, qint64 fromMs, qint64 toMs) const;

    // The channel over [fromMs, toMs] decimated to `columns` equal time
    // columns: per column the smallest and the largest value at their own
    // times, the earlier first (one point where they coincide), so no spike
    // inside a column is lost. A column holding a reading without a value
    // ends with a point whose y is NaN: the line breaks there. At most
    // 2 points per column, 3 in a column with a gap. x is ms since the epoch.
    QList<QPointF> series(int channel, qint64 fromMs, qint64 toMs, int columns) const;

    // Bytes held, from the capacities of the buffers (the same empty or full).
    qsizetype byteSize() const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Extremes {
        std::uint32_t minPos = kNone;
        std::uint32_t maxPos = kNone;
    };

    double value(std::uint32_t pos, int channel) const {
        return m_values[std::size_t(pos) * kChannels + channel];
    }
    Extremes leaf(std::uint32_t pos, int channel) const;
    Extremes merge(Extremes earlier, Extremes later, int channel) const;
    Extremes& node(int level, std::uint32_t pos, int channel);
    const Extremes& node(int level, std::uint32_t pos, int channel) const;
    Extremes extremes(qint64 firstAbs, qint64 lastAbs, int channel) const;
    std::uint32_t gapsBefore(qint64 abs, int channel) const;
    qint64 oldestAbs() const { return m_total - size(); }
    std::uint32_t posOf(qint64 abs) const { return std::uint32_t(abs & m_mask); }
    qint64 absOf(std::uint32_t pos) const;
    qint64 timeAt(qsizetype index) const { return m_times[posOf(oldestAbs() + index)]; }

    int m_levels;
    qint64 m_capacity;
    qint64 m_mask;
    qint64 m_total = 0; // readings appended since the last clear()
    std::vector<qint64> m_times;
    std::vector<double> m_values; // [pos * kChannels + channel]
    std::vector<std::uint8_t> m_ok;
    std::vector<std::uint32_t> m_gaps; // readings without a value before this one, per channel
    std::array<std::uint32_t, kChannels> m_gapTotal{};
    std::vector<Extremes> m_pyramid; // levels 1..m_levels, each [block * kChannels + channel]
    std::vector<std::size_t> m_levelOffset;
};

// Writes the readings of [fromMs, toMs] as CSV: time (ISO 8601 local with
// offset), then the channel values as numbers, empty where a reading had
// none (so a failed poll is a row of empty values). The file is replaced whole
// or not at all. (stationstores.cpp, with the export of several stations)
bool exportRange(const ReadingStore& store, qint64 fromMs, qint64 toMs, const QString& path,
                 QString* error);

} // namespace record
