// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mqtt/publisher.h"

#include <QObject>

namespace cli {

// The broker's side of `poll --mqtt` on standard error: a line each time the
// broker's state changes (connected; cannot be reached, or the connection was
// lost, and why; refusing the readings), never one per reading or per
// attempt, the publisher's errors, and at the end what became of the readings.
class MqttReport : public QObject {
public:
    MqttReport(mqtt::Publisher& publisher, QString url);

    // After the publisher stopped: says how many readings were published,
    // are still queued and were dropped; true when every one was published.
    bool summarise() const;

private:
    void changed(mqtt::State state);

    mqtt::Publisher& m_publisher;
    const QString m_url;
    mqtt::State m_shown = mqtt::State::Off; // of the last line
    QString m_shownReason;
};

} // namespace cli
