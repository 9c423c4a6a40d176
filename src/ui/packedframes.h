// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/monitor.h"

#include <array>
#include <deque>
#include <QByteArray>

namespace ui {

// A frame of the traffic monitor and the station it shows with (0: every
// station's).
struct TrafficFrame {
    commands::TrafficEvent event;
    int station = 0;
};

// The traffic monitor's frames, packed: a polled request takes some 6 bytes
// (its bytes are those of the request before it) and its reply some 29,
// against some 200 each as TrafficEvents, so that the history the monitor
// keeps from the start costs little while nobody looks at it. Frames are
// numbered as they come and read back whole by number; the oldest go first.
// Frames lie in chunks of up to kChunkFrames, each timed from its first
// frame's time; a frame whose bytes are those of the frame two before it
// (a poll's request, a steady reply) refers to that frame's bytes in its
// chunk instead of holding them again.
class PackedFrames {
public:
    // Appends a frame as number next().
    void push(const TrafficFrame& f);
    // Frame number `seq`, first() <= seq < next().
    TrafficFrame at(qint64 seq) const;
    // Every frame before number `first` goes.
    void dropBefore(qint64 first);
    // Every frame goes; numbering starts again at 0.
    void clear();
    qint64 first() const { return m_first; }
    qint64 next() const { return m_next; }

private:
    static constexpr int kChunkFrames = 256;         // an index in the chunk fits a byte
    static constexpr qsizetype kChunkBytes = 60'000; // offsets fit 16 bits
    struct Chunk {
        qint64 firstSeq = 0;
        qint64 baseMs = 0;
        int count = 0;
        std::array<quint16, kChunkFrames> offsets{};
        QByteArray bytes;
    };
    const Chunk& chunkOf(qint64 seq) const;
    // Where a frame's bytes lie in its chunk: the frame that holds them
    // (itself, or the one it refers to), their offset and their count.
    struct Bytes {
        int frame = 0;
        qsizetype at = 0;
        qsizetype size = 0;
    };
    // Of frame `index` of chunk `c`.
    static Bytes bytesOf(const Chunk& c, int index);
    // Of frame `index` whose fields before its bytes end at `p`.
    static Bytes bytesAt(const Chunk& c, int index, quint8 head, const char* p);

    std::deque<Chunk> m_chunks;
    qint64 m_first = 0;
    qint64 m_next = 0;
};

} // namespace ui
