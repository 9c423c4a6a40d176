// SPDX-License-Identifier: GPL-3.0-or-later
#include "readingqueue.h"

#include <algorithm>
#include <iterator>
#include <QMutexLocker>

namespace mqtt {

// Keeps the ledger of readings under one mutex: push() adds them as waiting, take() moves them to
// m_sent, and settle() or lose() moves them on. Each reading taken needs exactly one of those last
// two calls, or the totals drift.
bool ReadingQueue::push(const core::Reading& r) {
    QMutexLocker lock(&m_mutex);
    const bool wasEmpty = m_items.empty();
    m_items.push_back(r);
    if (m_items.size() > m_limit) {
        m_items.pop_front();
        ++m_dropped;
    }
    return wasEmpty;
}

std::vector<core::Reading> ReadingQueue::take(int most) {
    QMutexLocker lock(&m_mutex);
    // A negative count becomes 0 before the cast; as an unsigned number, -1 would be huge and
    // empty the queue.
    const std::size_t n = std::min(m_items.size(), static_cast<std::size_t>(std::max(most, 0)));
    std::vector<core::Reading> out(std::make_move_iterator(m_items.begin()),
                                   std::make_move_iterator(m_items.begin() + n));
    m_items.erase(m_items.begin(), m_items.begin() + n);
    m_sent += static_cast<int>(n);
    return out;
}

void ReadingQueue::settle(bool accepted) {
    QMutexLocker lock(&m_mutex);
    --m_sent;
    ++(accepted ? m_published : m_refused);
}

void ReadingQueue::lose() {
    QMutexLocker lock(&m_mutex);
    --m_sent;
    ++m_dropped;
}

int ReadingQueue::size() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_items.size());
}

int ReadingQueue::dropped() const {
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

Tally ReadingQueue::tally() const {
    QMutexLocker lock(&m_mutex);
    return {m_published, m_refused, static_cast<int>(m_items.size()) + m_sent, m_dropped};
}

} // namespace mqtt
