// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/monitor.h"

#include <array>
#include <deque>
#include <QByteArray>

namespace ui {

// The traffic monitor's frames, packed: a polled request takes some 14 bytes
// and its reply some 28, against some 200 each as TrafficEvents, so that the
// history the monitor keeps from the start costs little while nobody looks
// at it. Frames are numbered as they come and read back whole by number;
// the oldest go first. Frames lie in chunks of up to kChunkFrames, each
// timed from its first frame's time.
class PackedFrames {
public:
    // Appends a frame as number next().
    void push(const commands::TrafficEvent& e);
    // Frame number `seq`, first() <= seq < next().
    commands::TrafficEvent at(qint64 seq) const;
    // Every frame before number `first` goes.
    void dropBefore(qint64 first);
    // Every frame goes; numbering starts again at 0.
    void clear();
    qint64 first() const { return m_first; }
    qint64 next() const { return m_next; }

private:
    static constexpr int kChunkFrames = 64;
    static constexpr qsizetype kChunkBytes = 60'000; // offsets fit 16 bits
    struct Chunk {
        qint64 firstSeq = 0;
        qint64 baseMs = 0;
        int count = 0;
        std::array<quint16, kChunkFrames> offsets{};
        QByteArray bytes;
    };
    const Chunk& chunkOf(qint64 seq) const;

    std::deque<Chunk> m_chunks;
    qint64 m_first = 0;
    qint64 m_next = 0;
};

} // namespace ui
