// SPDX-License-Identifier: GPL-3.0-or-later
#include "readingqueue.h"

#include <QMutexLocker>

namespace mqtt {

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

std::optional<core::Reading> ReadingQueue::take() {
    QMutexLocker lock(&m_mutex);
    if (m_items.empty())
        return std::nullopt;
    core::Reading r = std::move(m_items.front());
    m_items.pop_front();
    return r;
}

int ReadingQueue::size() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_items.size());
}

int ReadingQueue::dropped() const {
    QMutexLocker lock(&m_mutex);
    return m_dropped;
}

} // namespace mqtt
