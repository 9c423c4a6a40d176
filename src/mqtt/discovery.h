// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings.h"

#include <optional>
#include <QByteArray>
#include <QList>
#include <vector>

namespace mqtt {

// Home Assistant's MQTT discovery: the retained config messages that make
// each station a device with its sensors there, without a line of Home
// Assistant configuration. One config per entity (the form every Home
// Assistant version takes), under
//   DISCOVERY/sensor/NODE/ADDR_OBJECT/config
// NODE is "sensortool_" + the topic prefix with every character outside
// [a-zA-Z0-9_-] as "_" ("sensortool_site_a"): the prefix already tells buses
// apart on a broker, so the ids it gives are as stable as the prefix, and one
// bus's configs are one subscription (discoverySubscription()). OBJECT is the
// channel's key (illuminance, temperature, humidity, wind) or rtt,
// failed_polls for the two diagnostics; the unique id is NODE_ADDR_OBJECT.
// Each entity is available while both the tool's status and the station's
// availability say online.

// One entity of a station's device.
struct DiscoveryEntity {
    const char* object;      // the OBJECT of the config topic and the unique id's end
    const char* name;        // the entity's name under the device's
    const char* stateKey;    // the state topic below PREFIX/ADDR/
    const char* deviceClass; // Home Assistant's sensor device class
    const char* unit;        // a unit that device class takes
    const char* stateClass;
    int precision; // the decimals the value comes with
    bool diagnostic;
};

// The four channels in the order of core::kChannels, then the round trip and
// the failed polls.
const std::vector<DiscoveryEntity>& discoveryEntities();

// The state topics of the diagnostics below PREFIX/ADDR/, published retained
// while discovery is on: the newest ok reading's round trip in ms (0.1 ms),
// and the failed polls counted since the tool started.
inline constexpr const char* kRoundTripKey = "rtt";
inline constexpr const char* kFailedPollsKey = "failed_polls";

// `text` with every character outside [a-zA-Z0-9_-] as "_".
QByteArray discoveryId(QStringView text);

// NODE of the bus's configs (above).
QByteArray discoveryNode(const PublisherSettings& settings);
// The filter that takes every config of this bus, of earlier runs too.
QByteArray discoverySubscription(const PublisherSettings& settings);
// The station a config topic of this bus is of; nothing for any other topic.
std::optional<int> discoveryAddress(const PublisherSettings& settings, QByteArrayView topic);

// The device's name: the station's name (else "Station ADDR"), the address
// when named, and the bus when known: "Greenhouse (7, /dev/ttyUSB0)",
// "Station 7 (/dev/ttyUSB0)", "Station 7".
QString discoveryDeviceName(const DiscoveryStation& station, const QString& bus);

struct DiscoveryMessage {
    QByteArray topic;
    QByteArray payload; // empty clears the config
};

// The retained configs of one station, one per entity of discoveryEntities().
std::vector<DiscoveryMessage> discoveryConfigs(const PublisherSettings& settings,
                                               const DiscoveryStation& station);
// The empty retained messages that remove a station's entities again.
std::vector<DiscoveryMessage> discoveryRemoval(const PublisherSettings& settings, int address);

} // namespace mqtt
