// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"
#include "readingqueue.h"
#include "settings.h"

#include <memory>
#include <QObject>
#include <QThread>

namespace mqtt {

class Link;

// Publishes readings to an MQTT broker (QoS 1), under PREFIX:
//   PREFIX/ADDR/KEY           the value box text, retained, for each channel
//       with a value of an ok reading; KEY is its key in core::kChannels
//       (illuminance, temperature, humidity, wind)
//   PREFIX/ADDR/json          one JSON object per reading, not retained
//   PREFIX/ADDR/availability  online / offline, retained: online on an ok
//       reading, offline after offlineAfter failed readings in a row, at once
//       on a reading not sent (the line away), and for every station by stop()
//   PREFIX/bridge/status      online after each connect; offline by stop(), or
//       by the broker from the last will when the program dies
// Nothing is subscribed. The network runs in a thread of its own; publish()
// only queues, so a slow or absent broker never holds the caller up.
class Publisher : public QObject {
    Q_OBJECT
public:
    explicit Publisher(QObject* parent = nullptr);
    ~Publisher() override;

    // Starts connecting (stopping a running publisher first). A bad URL, prefix
    // or CA file is reported by error() and returns false.
    bool start(const PublisherSettings& settings);
    // Queues one reading; while the broker is away at most queueLimit wait,
    // the oldest dropped first.
    void publish(const core::Reading& reading);
    // Sends what is queued, publishes every station's availability and the
    // status offline and disconnects,
    // waiting at most about two seconds for the broker; readings still queued
    // then are not sent.
    void stop();
    // The stations announced to Home Assistant when discovery is on: those
    // added are announced, those dropped have their configs cleared.
    void setStations(const QList<DiscoveryStation>& stations);

    State state() const { return m_state; }
    // Why readings do not get through, as the link last said: the failure of
    // the last attempt or connection, the broker's refusal of the readings,
    // a setting that cannot work; empty when nothing is wrong.
    QString reason() const { return m_reason; }
    int queuedCount() const;
    int droppedCount() const;
    // What became of the readings since start(); still counted after stop().
    Tally tally() const;
    QString statusText() const { return mqtt::statusText(m_state, queuedCount()); }

signals:
    // The state or its reason changed.
    void stateChanged(mqtt::State state);
    // A setting that cannot work, or the broker refusing the login (once; no
    // more attempts follow). Never contains the password.
    void error(const QString& message);

private:
    void setState(State s, const QString& reason = {});

    QThread m_thread;
    Link* m_link = nullptr; // lives in m_thread
    std::shared_ptr<ReadingQueue> m_queue;
    State m_state = State::Off;
    QString m_reason;
    int m_generation = 0;
};

} // namespace mqtt
