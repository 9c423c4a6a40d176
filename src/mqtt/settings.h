// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QList>
#include <QObject>
#include <QString>

namespace mqtt {

Q_NAMESPACE

// A station announced to Home Assistant: its address and, when it has one,
// the name the user gave it.
struct DiscoveryStation {
    int address = 0;
    QString name;
    bool operator==(const DiscoveryStation&) const = default;
};

struct PublisherSettings {
    QString url;      // mqtt://host:port or mqtts://host:port
    QString caFile;   // mqtts: the CA certificates; empty takes the system's
    QString clientId; // empty lets the library choose one
    QString user;
    QString password; // never logged, never printed
    QString prefix = QStringLiteral("sensors");
    int offlineAfter = 3;   // failed readings in a row that turn a station offline
    int queueLimit = 10000; // readings held while the broker is away
    // Readings gather this long and go out together: every one on the json
    // topic, the retained topics only as the batch leaves them. 0 sends each
    // reading as it comes.
    int batchMs = 500;
    // Home Assistant discovery (discovery.h) under this prefix; empty: none.
    QString discoveryPrefix;
    // The line the stations are on, for their devices' names; may be empty.
    QString bus;
    // The stations announced from the start; any other station is announced
    // with its first reading.
    QList<DiscoveryStation> stations;
};

inline constexpr const char* kDefaultDiscoveryPrefix = "homeassistant";

struct BrokerAddress {
    QString host;
    int port = 0;
    bool tls = false;
    bool operator==(const BrokerAddress&) const = default;
};

// mqtt://host[:port] (1883 by default) or mqtts://host[:port] (8883); an IPv6
// host goes in brackets. No user, path, query or fragment: the user name and
// the password are settings of their own so that a URL can be shown. Returns
// nothing for a bad URL and, with reason, says why.
std::optional<BrokerAddress> parseBrokerUrl(const QString& url, QString* reason = nullptr);

// Why a topic prefix cannot be used ("+", "#", empty levels at the ends, a
// leading "$" that brokers keep for themselves, ...), or empty when it can.
QString prefixProblem(const QString& prefix);

// Why the CA file of an mqtts:// broker cannot be used (missing, unreadable,
// a folder), or empty when it can; an empty name takes the system's.
QString caFileProblem(const QString& caFile);

enum class State {
    Off,        // not started, or stopped
    Connecting, // connection attempt under way
    Connected,  // CONNACK accepted
    Waiting,    // backing off before the next attempt
    Refused,    // the broker refused the login: no more attempts
};
Q_ENUM_NS(State)

// Short text for the window's strip: "MQTT 已连接", "MQTT 重连中 (排队 12)", ...,
// followed by the reason when there is one and the state is not Off or Refused
// ("MQTT 重连中 (排队 12)：Connection refused").
QString statusText(State state, int queued, const QString& reason = {});
// The same without the reason: "MQTT 重连中 (排队 12)".
QString stateText(State state, int queued);

} // namespace mqtt
