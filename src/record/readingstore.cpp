// SPDX-License-Identifier: GPL-3.0-or-later
#include "readingstore.h"

#include "core/numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace record {

namespace {
// Keeps the latest readings in a ring and finds the extremes of a time range for a chart. Readings
// are numbered from 0 in order of arrival, m_total being the next number; posOf() masks a number
// to its slot, so slots are reused while numbers grow. append() fills a slot and updates one
// pyramid block per level and channel. extent() and series() turn times into indexes by binary
// search, then have extremes() join whole blocks.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

// A power of two lets m_mask turn a number into a slot: with capacityLog2 at 3 the mask is 7, and
// reading 13 lands in slot 5. m_capacity has to stay declared before m_mask and the vectors, whose
// initialisers read it.
ReadingStore::ReadingStore(int capacityLog2)
    : m_levels(capacityLog2), m_capacity(qint64(1) << capacityLog2), m_mask(m_capacity - 1),
      m_times(std::size_t(m_capacity)), m_values(std::size_t(m_capacity) * kChannels),
      m_ok(std::size_t(m_capacity)), m_gaps(std::size_t(m_capacity) * kChannels) {
    Q_ASSERT(capacityLog2 >= 1 && capacityLog2 <= 30);
    std::size_t offset = 0;
    m_levelOffset.resize(std::size_t(m_levels) + 1);
    // The levels lie one after another. With capacityLog2 at 3, levels 1 to 3 have 4, 2 and 1
    // blocks and start at 0, 4 and 6 times kChannels. Level 0 takes no space, as leaf() works from
    // m_values.
    for (int k = 1; k <= m_levels; ++k) {
        m_levelOffset[std::size_t(k)] = offset;
        offset += std::size_t(m_capacity >> k) * kChannels;
    }
    m_pyramid.resize(offset);
}

void ReadingStore::append(const core::Reading& reading) {
    std::array<double, kChannels> values;
    for (int ch = 0; ch < kChannels; ++ch) {
        const auto v =
            reading.ok() ? core::parseNumber(reading.values[std::size_t(ch)]) : std::nullopt;
        values[std::size_t(ch)] = v.value_or(kNaN);
    }
    append(reading.time.toMSecsSinceEpoch(), values, reading.ok());
}

void ReadingStore::append(qint64 timeMs, const std::array<double, kChannels>& values, bool ok) {
    const qint64 abs = m_total;
    const std::uint32_t pos = posOf(abs);
    // lowerBound() needs sorted times, so a step back is clamped: 500 after 800 is stored as 800.
    if (m_total > 0)
        timeMs = std::max(timeMs, lastTime());
    m_times[pos] = timeMs;
    m_ok[pos] = ok ? 1 : 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        const double v = values[std::size_t(ch)];
        m_values[std::size_t(pos) * kChannels + ch] = v;
        // Stored before the total is raised, so a reading's own gap is not in its count; series()
        // relies on this when it subtracts two counts.
        m_gaps[std::size_t(pos) * kChannels + ch] = m_gapTotal[std::size_t(ch)];
        if (std::isnan(v))
            ++m_gapTotal[std::size_t(ch)];
        for (int k = 1; k <= m_levels; ++k) {
            Extremes& n = node(k, pos, ch);
            // The first reading of a block starts it afresh: what the slot held
            // belonged to readings that are being dropped.
            const bool startsBlock = (abs & ((qint64(1) << k) - 1)) == 0;
            n = startsBlock ? leaf(pos, ch) : merge(n, leaf(pos, ch), ch);
        }
    }
    ++m_total;
}

void ReadingStore::clear() {
    // The buffers keep their old content. Numbering restarts at 0, where the next append() starts
    // a block afresh on every level, so nothing old is merged in.
    m_total = 0;
    m_gapTotal.fill(0);
}

qint64 ReadingStore::firstTime() const {
    return timeAt(0);
}

qint64 ReadingStore::lastTime() const {
    return m_times[posOf(m_total - 1)];
}

ReadingStore::Sample ReadingStore::sample(qsizetype index) const {
    const std::uint32_t pos = posOf(oldestAbs() + index);
    Sample s;
    s.timeMs = m_times[pos];
    s.ok = m_ok[pos] != 0;
    for (int ch = 0; ch < kChannels; ++ch)
        s.values[std::size_t(ch)] = value(pos, ch);
    return s;
}

qsizetype ReadingStore::lowerBound(qint64 timeMs) const {
    qsizetype lo = 0;
    qsizetype hi = size();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (timeAt(mid) < timeMs)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::optional<qsizetype> ReadingStore::nearest(qint64 timeMs) const {
    if (isEmpty())
        return std::nullopt;
    const qsizetype i = lowerBound(timeMs);
    if (i == size())
        return i - 1;
    // A tie goes to the earlier reading: between times 100 and 200, 150 picks 100.
    if (i > 0 && timeMs - timeAt(i - 1) <= timeAt(i) - timeMs)
        return i - 1;
    return i;
}

ReadingStore::Extremes ReadingStore::leaf(std::uint32_t pos, int channel) const {
    if (std::isnan(value(pos, channel)))
        return {};
    return {pos, pos};
}

ReadingStore::Extremes ReadingStore::merge(Extremes earlier, Extremes later, int channel) const {
    // On equal values the earlier reading wins, so a flat stretch gives one point.
    Extremes r = earlier;
    if (later.minPos != kNone &&
        (r.minPos == kNone || value(later.minPos, channel) < value(r.minPos, channel)))
        r.minPos = later.minPos;
    if (later.maxPos != kNone &&
        (r.maxPos == kNone || value(later.maxPos, channel) > value(r.maxPos, channel)))
        r.maxPos = later.maxPos;
    return r;
}

ReadingStore::Extremes& ReadingStore::node(int level, std::uint32_t pos, int channel) {
    return m_pyramid[m_levelOffset[std::size_t(level)] + std::size_t(pos >> level) * kChannels +
                     channel];
}

const ReadingStore::Extremes& ReadingStore::node(int level, std::uint32_t pos, int channel) const {
    return m_pyramid[m_levelOffset[std::size_t(level)] + std::size_t(pos >> level) * kChannels +
                     channel];
}

ReadingStore::Extremes ReadingStore::extremes(qint64 firstAbs, qint64 lastAbs, int channel) const {
    // Left to right over the largest aligned blocks that fit: at most two per
    // level. A block wholly inside the held readings was summed from exactly
    // its own readings (the ring and the blocks share one alignment).
    Extremes acc;
    qint64 i = firstAbs;
    while (i <= lastAbs) {
        // The alignment of i limits the block, then the end of the range does: 5 to 12 splits into
        // 5, 6-7, 8-11 and 12. For i = 0 countr_zero() gives 64, and m_levels caps it.
        int k = std::min(std::countr_zero(std::uint64_t(i)), m_levels);
        while (k > 0 && i + (qint64(1) << k) - 1 > lastAbs)
            --k;
        const std::uint32_t pos = posOf(i);
        acc = merge(acc, k == 0 ? leaf(pos, channel) : node(k, pos, channel), channel);
        i += qint64(1) << k;
    }
    return acc;
}

std::uint32_t ReadingStore::gapsBefore(qint64 abs, int channel) const {
    // One past the newest reading has no count of its own; in a full ring its slot still belongs
    // to the oldest.
    if (abs == m_total)
        return m_gapTotal[std::size_t(channel)];
    return m_gaps[std::size_t(posOf(abs)) * kChannels + channel];
}

qint64 ReadingStore::absOf(std::uint32_t pos) const {
    const qint64 oldest = oldestAbs();
    // The mask wraps the distance from the oldest slot. With capacity 8 and oldest reading 13 in
    // slot 5, slot 2 is (2 - 5) & 7 = 5 further on: reading 18.
    return oldest + ((qint64(pos) - posOf(oldest)) & m_mask);
}

std::optional<std::pair<double, double>> ReadingStore::extent(int channel, qint64 fromMs,
                                                              qint64 toMs) const {
    const qsizetype lo = lowerBound(fromMs);
    // Times are whole milliseconds, so this is one past the last reading at or before toMs.
    const qsizetype hi = lowerBound(toMs + 1);
    if (lo >= hi)
        return std::nullopt;
    const Extremes e = extremes(oldestAbs() + lo, oldestAbs() + hi - 1, channel);
    if (e.minPos == kNone)
        return std::nullopt;
    return std::pair{value(e.minPos, channel), value(e.maxPos, channel)};
}

QList<QPointF> ReadingStore::series(int channel, qint64 fromMs, qint64 toMs, int columns) const {
    QList<QPointF> points;
    if (isEmpty() || columns <= 0 || toMs < fromMs)
        return points;
    const qsizetype end = lowerBound(toMs + 1);
    qsizetype first = lowerBound(fromMs);
    if (first >= end)
        return points;
    points.reserve(std::min<qsizetype>(3 * qsizetype(columns), 3 * (end - first)));
    const qint64 oldest = oldestAbs();
    const double width = double(toMs - fromMs + 1) / columns;
    for (int c = 0; c < columns && first < end; ++c) {
        qsizetype next = end;
        if (c + 1 < columns) {
            // Times 0 to 9 in 4 columns give a width of 2.5 and boundaries 3, 5 and 8. The last
            // column runs to end instead, so rounding cannot leave out the newest readings.
            const auto boundary = qint64(std::ceil(double(fromMs) + (c + 1) * width));
            // Binary search within what is left: the columns move left to right.
            qsizetype lo = first;
            qsizetype hi = end;
            while (lo < hi) {
                const qsizetype mid = lo + (hi - lo) / 2;
                if (timeAt(mid) < boundary)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            next = lo;
        }
        if (next == first)
            continue;
        const qint64 a = oldest + first;
        const qint64 b = oldest + next - 1;
        const Extremes e = extremes(a, b, channel);
        if (e.minPos != kNone) {
            std::uint32_t p1 = e.minPos;
            std::uint32_t p2 = e.maxPos;
            // Once the ring has wrapped, a lower slot can hold the later reading, so the numbers
            // are compared, not the slots.
            if (absOf(p2) < absOf(p1))
                std::swap(p1, p2);
            points.append(QPointF(double(m_times[p1]), value(p1, channel)));
            if (p2 != p1)
                points.append(QPointF(double(m_times[p2]), value(p2, channel)));
        }
        const std::uint32_t gaps = gapsBefore(b + 1, channel) - gapsBefore(a, channel);
        // One NaN breaks the line, so a run of columns without values adds a single point, not one
        // each.
        if (gaps > 0 && (points.isEmpty() || !std::isnan(points.constLast().y())))
            points.append(QPointF(double(m_times[posOf(b)]), kNaN));
        first = next;
    }
    return points;
}

qsizetype ReadingStore::byteSize() const {
    return qsizetype(
        sizeof(*this) + m_times.capacity() * sizeof(qint64) + m_values.capacity() * sizeof(double) +
        m_ok.capacity() + m_gaps.capacity() * sizeof(std::uint32_t) +
        m_pyramid.capacity() * sizeof(Extremes) + m_levelOffset.capacity() * sizeof(std::size_t));
}

} // namespace record
