// SPDX-License-Identifier: GPL-3.0-or-later
#include "packedframes.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace ui {

namespace {

// A frame's first byte: its direction in bits 0-1, then which fields follow
// its station. Bits 0-1 at kDroppedBytes are bytes received and dropped:
// the reason takes the verdict's place.
enum Field : quint8 {
    kDirectionMask = 0x03,
    kDroppedBytes = 0x03,
    kTime = 0x04,
    kVerdict = 0x08,
    kRoundTrip = 0x10,
    kExceptionCode = 0x20,
    kExpectedSilence = 0x40,
    kBytesOfFrame = 0x80, // the index of the frame in the chunk whose bytes these are
};

// Signed numbers as zig-zag varints: seven bits a byte, low first.
void putNumber(QByteArray& out, qint64 v) {
    // The right shift by 63 gives all ones for a negative v and zero otherwise, so small numbers
    // of either sign stay short: -1 becomes 1, 1 becomes 2. 300 becomes 600 and goes out as 0xD8,
    // 0x04.
    auto u = (static_cast<quint64>(v) << 1) ^ static_cast<quint64>(v >> 63);
    while (u >= 0x80) {
        out.append(static_cast<char>(u | 0x80));
        u >>= 7;
    }
    out.append(static_cast<char>(u));
}

// Moves the caller's pointer past the number, so fields must be taken in the order push() wrote
// them.
qint64 takeNumber(const char*& p) {
    quint64 u = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<quint8>(*p++);
        u |= static_cast<quint64>(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
    }
    // The low bit is the sign: 3 gives 1 ^ -1, which is -2.
    return static_cast<qint64>(u >> 1) ^ -static_cast<qint64>(u & 1);
}

// Past a frame's fields before its bytes, from its head byte.
void skipFields(quint8 head, const char*& p) {
    takeNumber(p); // the station
    if (head & kTime)
        takeNumber(p);
    // One byte, a verdict or the reason of a drop: push() sets kVerdict for both.
    if (head & kVerdict)
        ++p;
    if (head & kRoundTrip)
        p += sizeof(double);
    if (head & kExceptionCode)
        takeNumber(p);
}

} // namespace

PackedFrames::Bytes PackedFrames::bytesOf(const Chunk& c, int index) {
    const char* p = c.bytes.constData() + c.offsets[static_cast<std::size_t>(index)];
    const auto head = static_cast<quint8>(*p++);
    skipFields(head, p);
    return bytesAt(c, index, head, p);
}

// The recursion through bytesOf() ends after one step, since push() stores the frame a reference
// resolves to, not another reference.
PackedFrames::Bytes PackedFrames::bytesAt(const Chunk& c, int index, quint8 head, const char* p) {
    // A reference names a frame that holds its bytes itself.
    if (head & kBytesOfFrame)
        return bytesOf(c, static_cast<quint8>(*p));
    const auto size = static_cast<qsizetype>(takeNumber(p));
    return {index, p - c.bytes.constData(), size};
}

void PackedFrames::push(const TrafficFrame& f) {
    const commands::TrafficEvent& e = f.event;
    // Tested before the append, so the last frame may run past the limit, but its own offset is at
    // most 60,000 and fits 16 bits.
    if (m_chunks.empty() || m_chunks.back().count == kChunkFrames ||
        m_chunks.back().bytes.size() > kChunkBytes) {
        if (!m_chunks.empty())
            m_chunks.back().bytes.squeeze();
        Chunk& c = m_chunks.emplace_back();
        c.firstSeq = m_next;
        // Without a valid time the base is 0, and later timed frames of the chunk store their full
        // milliseconds; at() adds the same base back.
        c.baseMs = e.time.isValid() ? e.time.toMSecsSinceEpoch() : 0;
    }
    Chunk& c = m_chunks.back();
    // The count includes this frame from here on: with a count of 3 this is frame 2, and count - 3
    // names frame 0, two before it.
    c.offsets[static_cast<std::size_t>(c.count++)] = static_cast<quint16>(c.bytes.size());
    QByteArray& out = c.bytes;
    // The frame holding the bytes of the frame two before, when they are these.
    std::optional<int> same;
    // Empty bytes cost one byte as a length, no more than a reference would.
    if (c.count >= 3 && !e.bytes.isEmpty()) {
        const Bytes before = bytesOf(c, c.count - 3);
        if (QByteArrayView(c.bytes).sliced(before.at, before.size) == e.bytes)
            same = before.frame;
    }
    // A dropped frame gives up its direction bits to the marker; at() reads it back as received.
    quint8 head = e.dropped ? kDroppedBytes : static_cast<quint8>(e.direction) & kDirectionMask;
    head |= (e.time.isValid() ? kTime : 0) | (e.verdict || e.dropped ? kVerdict : 0) |
            (e.rttMs ? kRoundTrip : 0) | (e.exceptionCode != 0 ? kExceptionCode : 0) |
            (e.expectedSilence ? kExpectedSilence : 0) | (same ? kBytesOfFrame : 0);
    out.append(static_cast<char>(head));
    putNumber(out, f.station);
    // Negative when the clock was set back, which the zig-zag form allows.
    if (e.time.isValid())
        putNumber(out, e.time.toMSecsSinceEpoch() - c.baseMs);
    if (e.dropped)
        out.append(static_cast<char>(*e.dropped));
    else if (e.verdict)
        out.append(static_cast<char>(*e.verdict));
    if (e.rttMs) {
        char raw[sizeof(double)];
        // Copied bytewise, since the place in the chunk need not be aligned for a double.
        std::memcpy(raw, &*e.rttMs, sizeof raw);
        out.append(raw, sizeof raw);
    }
    if (e.exceptionCode != 0)
        putNumber(out, e.exceptionCode);
    if (same) {
        // An index of 0 to 255, so one byte holds it.
        out.append(static_cast<char>(*same));
    } else {
        putNumber(out, e.bytes.size());
        out.append(e.bytes);
    }
    ++m_next;
}

const PackedFrames::Chunk& PackedFrames::chunkOf(qint64 seq) const {
    // Finds the first chunk starting after seq; the one before it holds the frame. With chunks
    // starting at 0, 256 and 400, frame 300 lies in the second. A seq below the first chunk's
    // start would have no chunk before it.
    const auto after = std::upper_bound(m_chunks.begin(), m_chunks.end(), seq,
                                        [](qint64 s, const Chunk& c) { return s < c.firstSeq; });
    return *std::prev(after);
}

TrafficFrame PackedFrames::at(qint64 seq) const {
    const Chunk& c = chunkOf(seq);
    const char* p = c.bytes.constData() + c.offsets[static_cast<std::size_t>(seq - c.firstSeq)];
    const auto head = static_cast<quint8>(*p++);
    TrafficFrame f;
    f.station = static_cast<int>(takeNumber(p));
    commands::TrafficEvent& e = f.event;
    const bool dropped = (head & kDirectionMask) == kDroppedBytes;
    e.direction =
        dropped ? core::Direction::Rx : static_cast<core::Direction>(head & kDirectionMask);
    if (head & kTime)
        e.time = QDateTime::fromMSecsSinceEpoch(c.baseMs + takeNumber(p));
    if (dropped)
        e.dropped = static_cast<core::Dropped>(*p++);
    else if (head & kVerdict)
        e.verdict = static_cast<core::Verdict>(*p++);
    if (head & kRoundTrip) {
        double rtt = 0;
        std::memcpy(&rtt, p, sizeof rtt);
        p += sizeof rtt;
        e.rttMs = rtt;
    }
    if (head & kExceptionCode)
        e.exceptionCode = static_cast<int>(takeNumber(p));
    e.expectedSilence = head & kExpectedSilence;
    // p must now stand just past the optional fields, where the reference or the length begins.
    const Bytes bytes = bytesAt(c, static_cast<int>(seq - c.firstSeq), head, p);
    e.bytes = c.bytes.sliced(bytes.at, bytes.size);
    return f;
}

// Frees whole chunks alone, since later frames may refer to bytes of earlier ones in their chunk.
// With full chunks, dropping before 300 frees frames 0 to 255 and keeps 256 to 511 stored. The
// first number never goes back.
void PackedFrames::dropBefore(qint64 first) {
    m_first = std::max(m_first, first);
    while (!m_chunks.empty() && m_chunks.front().firstSeq + m_chunks.front().count <= m_first)
        m_chunks.pop_front();
}

void PackedFrames::clear() {
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_first = m_next = 0;
}

} // namespace ui
