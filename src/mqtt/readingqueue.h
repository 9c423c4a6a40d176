// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"

#include <deque>
#include <QMutex>
#include <vector>

namespace mqtt {

// What became of the readings handed to a publisher. Each one is in exactly
// one of these, so they add up to the readings handed over.
struct Tally {
    int published = 0; // acknowledged by the broker
    int refused = 0;   // acknowledged with a refusal (not authorised, ...)
    int queued = 0;    // waiting, or sent and not acknowledged yet
    int dropped = 0;   // the oldest of a full queue, or refused by the library
    int total() const { return published + refused + queued + dropped; }
    bool allPublished() const { return published == total(); }
};

// Readings waiting for the broker, shared by the caller's thread (which adds)
// and the network thread (which takes and settles). Bounded: beyond the limit
// the oldest reading is dropped and counted. It also keeps the ledger of the
// readings taken until the broker acknowledges them.
class ReadingQueue {
public:
    explicit ReadingQueue(int limit) : m_limit(limit < 1 ? 1 : limit) {}

    // Adds a reading; true when the queue was empty before, so that the taker
    // may have stopped and needs a nudge.
    bool push(const core::Reading& r);
    // Takes at most `most` readings, the oldest first, under one lock; they
    // count as sent until settled.
    std::vector<core::Reading> take(int most);
    // The broker acknowledged a reading taken before: accepted or refused.
    void settle(bool accepted);
    // The library would not take a reading taken before: it is gone.
    void lose();
    int size() const;
    int dropped() const;
    Tally tally() const;

private:
    mutable QMutex m_mutex;
    std::deque<core::Reading> m_items;
    const std::size_t m_limit;
    int m_dropped = 0;
    int m_sent = 0;
    int m_published = 0;
    int m_refused = 0;
};

} // namespace mqtt
