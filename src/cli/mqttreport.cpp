// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqttreport.h"

#include "language.h"
#include "output.h"

namespace cli {

// Ties the report to the publisher through two signals: errors are printed as they come, state
// changes go through changed(). Both connections use this object as context and end with it; the
// publisher is held by reference and must outlive any call here.
MqttReport::MqttReport(mqtt::Publisher& publisher, QString url)
    : m_publisher(publisher), m_url(std::move(url)) {
    connect(&publisher, &mqtt::Publisher::error, this,
            [](const QString& message) { complain(QStringLiteral("MQTT: ") + message); });
    connect(&publisher, &mqtt::Publisher::stateChanged, this, &MqttReport::changed);
}

void MqttReport::changed(mqtt::State state) {
    using mqtt::State;
    // An attempt under way says nothing new; a refused login and a setting
    // that cannot work come as errors; Off is the end.
    if (state == State::Connecting || state == State::Refused || state == State::Off)
        return;
    // The signal carries only the state, so the reason is asked of the publisher at this moment.
    const QString reason = m_publisher.reason();
    // The same failure again, attempt after attempt, is one line.
    if (state == m_shown && reason == m_shownReason)
        return;
    QString line;
    // A connection with a reason still attached means the broker is reached but refuses the
    // readings.
    if (state == State::Connected)
        line = reason.isEmpty()
                   ? Texts::tr("MQTT: connected to %1").arg(m_url)
                   : Texts::tr("MQTT: the broker refuses the readings: %1").arg(reason);
    else if (m_shown == State::Connected)
        line = Texts::tr("MQTT: connection lost to %1: %2; trying again, the readings "
                         "wait in the queue")
                   .arg(m_url, reason);
    else
        line = Texts::tr("MQTT: cannot connect to %1: %2; trying again, the readings "
                         "wait in the queue")
                   .arg(m_url, reason);
    // Stored last, because the wording above depends on the state of the previous line. Skipped
    // states are not stored, so Connected, Connecting, then a failure still reads as a lost
    // connection.
    m_shown = state;
    m_shownReason = reason;
    say(line);
}

bool MqttReport::summarise() const {
    const mqtt::Tally t = m_publisher.tally();
    QString line = Texts::tr("MQTT: %1 readings, %2 published, %3 still queued (not sent), "
                             "%4 dropped")
                       .arg(t.total())
                       .arg(t.published)
                       .arg(t.queued)
                       .arg(t.dropped);
    // Refusals are mentioned only when there were some.
    if (t.refused > 0)
        line += Texts::tr(", %1 refused by the broker").arg(t.refused);
    say(line);
    return t.allPublished();
}

} // namespace cli
