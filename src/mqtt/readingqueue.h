// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"

#include <deque>
#include <QMutex>
#include <vector>

namespace mqtt {

// Readings waiting for the broker, shared by the caller's thread (which adds)
// and the network thread (which takes). Bounded: beyond the limit the oldest
// reading is dropped and counted.
class ReadingQueue {
public:
    explicit ReadingQueue(int limit) : m_limit(limit < 1 ? 1 : limit) {}

    // Adds a reading; true when the queue was empty before, so that the taker
    // may have stopped and needs a nudge.
    bool push(const core::Reading& r);
    // Takes at most `most` readings, the oldest first, under one lock.
    std::vector<core::Reading> take(int most);
    int size() const;
    int dropped() const;

private:
    mutable QMutex m_mutex;
    std::deque<core::Reading> m_items;
    const std::size_t m_limit;
    int m_dropped = 0;
};

} // namespace mqtt
