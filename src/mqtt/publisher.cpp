// SPDX-License-Identifier: GPL-3.0-or-later
#include "publisher.h"

#include "link.h"
#include "mosquittolib.h"

namespace mqtt {

// Runs one broker link at a time in a thread of its own. start() checks the settings, then makes a
// queue and a link that share it; publish() fills the queue and posts a wake-up, and the link's
// signals come back as queued calls into this object's thread. m_link doubles as the running flag,
// null until start() succeeds and again after stop(), while the queue outlives the link so that
// its counts can still be read.
Publisher::Publisher(QObject* parent) : QObject(parent) {
    m_thread.setObjectName(QStringLiteral("mqtt"));
}

Publisher::~Publisher() {
    stop();
}

bool Publisher::start(const PublisherSettings& settings) {
    // Comes before the checks, so a start() that fails leaves nothing running.
    stop();
    QString reason;
    const std::optional<BrokerAddress> broker = parseBrokerUrl(settings.url, &reason);
    if (!broker) {
        emit error(reason);
        return false;
    }
    if (const QString problem = prefixProblem(settings.prefix); !problem.isEmpty()) {
        emit error(problem);
        return false;
    }
    // Empty means discovery is off, so it must not reach prefixProblem(), which rejects an empty
    // prefix.
    if (const QString problem = settings.discoveryPrefix.isEmpty()
                                    ? QString()
                                    : prefixProblem(settings.discoveryPrefix);
        !problem.isEmpty()) {
        emit error(problem);
        return false;
    }
    if (const QString problem = broker->tls ? caFileProblem(settings.caFile) : QString();
        !problem.isEmpty()) {
        emit error(problem);
        return false;
    }
    // The first connection loads libmosquitto; a system without it hears why
    // here, like of any other setting that cannot work.
    if (QString problem; !loadMosquitto(&problem)) {
        emit error(problem);
        return false;
    }
    m_queue = std::make_shared<ReadingQueue>(settings.queueLimit);
    m_link = new Link(settings, *broker, m_queue);
    m_link->moveToThread(&m_thread);
    // Qt runs the deferred delete as the thread ends, so the link dies in its own thread before
    // wait() in stop() returns.
    connect(&m_thread, &QThread::finished, m_link, &QObject::deleteLater);
    // Signals of a link already stopped may still wait in the event queue.
    const int generation = ++m_generation;
    // The first link captures 1, stop() moves the counter to 2 and the next link gets 3, so a late
    // signal carrying 1 changes nothing.
    connect(m_link, &Link::stateChanged, this, [this, generation](State s, const QString& reason) {
        if (generation == m_generation)
            setState(s, reason);
    });
    connect(m_link, &Link::error, this, [this, generation](const QString& message) {
        if (generation == m_generation)
            emit error(message);
    });
    m_thread.start();
    setState(State::Connecting);
    QMetaObject::invokeMethod(m_link, &Link::open, Qt::QueuedConnection);
    return true;
}

void Publisher::publish(const core::Reading& reading) {
    if (!m_link)
        return;
    if (m_queue->push(reading))
        QMetaObject::invokeMethod(m_link, &Link::wake, Qt::QueuedConnection);
}

void Publisher::stop() {
    if (!m_link)
        return;
    // Blocks until close() has returned, so it has to precede quit(): without an event loop the
    // call would never run. Calling stop() from the network thread would deadlock here.
    QMetaObject::invokeMethod(m_link, &Link::close, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    m_link = nullptr; // deleted as its thread finished
    ++m_generation;
    setState(State::Off);
}

void Publisher::setStations(const QList<DiscoveryStation>& stations) {
    if (m_link)
        QMetaObject::invokeMethod(
            m_link, [link = m_link, stations] { link->setStations(stations); },
            Qt::QueuedConnection);
}

int Publisher::queuedCount() const {
    return m_queue ? m_queue->size() : 0;
}

int Publisher::droppedCount() const {
    return m_queue ? m_queue->dropped() : 0;
}

Tally Publisher::tally() const {
    return m_queue ? m_queue->tally() : Tally{};
}

void Publisher::setState(State s, const QString& reason) {
    if (m_state == s && m_reason == reason)
        return;
    m_state = s;
    m_reason = reason;
    emit stateChanged(s);
}

} // namespace mqtt
