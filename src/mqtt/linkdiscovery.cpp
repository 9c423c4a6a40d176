// SPDX-License-Identifier: GPL-3.0-or-later
// The link's part in Home Assistant discovery: which stations are announced
// and when, and their diagnostics. What the configs say is discovery.cpp's.
#include "core/readingjson.h"
#include "discovery.h"
#include "link.h"
#include "mosquittolib.h"

#include <algorithm>
#include <mosquitto.h>

namespace mqtt {

namespace {

const DiscoveryStation* listed(const QList<DiscoveryStation>& stations, int address) {
    const auto it =
        std::find_if(stations.begin(), stations.end(),
                     [address](const DiscoveryStation& s) { return s.address == address; });
    return it == stations.end() ? nullptr : &*it;
}

} // namespace

void Link::announceAll() {
    if (!discovering())
        return;
    // A broker restarted without its store has forgotten the configs and the
    // diagnostics: each connection sends them again.
    for (auto& [address, s] : m_stations) {
        s.announced = false;
        s.failedPublished = -1;
    }
    for (const DiscoveryStation& d : m_listed)
        announce(station(d.address));
    for (auto& [address, s] : m_stations)
        announce(s);
    // The configs the broker keeps come back as retained messages: those of
    // stations dropped since (a bus's file edited, the tool restarted) go.
    const QByteArray filter = discoverySubscription(m_settings);
    m_lib->mosquitto_subscribe(m_mosq, nullptr, filter.constData(), 1);
}

void Link::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    static_cast<Link*>(self)->heard(QByteArray(message->topic), message->payloadlen == 0);
}

void Link::heard(const QByteArray& topic, bool empty) {
    const std::optional<int> address = discoveryAddress(m_settings, topic);
    if (empty || !address || listed(m_listed, *address))
        return;
    if (const auto it = m_stations.find(*address); it != m_stations.end() && it->second.announced)
        return;
    publish(topic, {}, true);
}

void Link::announce(Station& s) {
    if (!discovering() || s.announced)
        return;
    const DiscoveryStation* named = listed(m_listed, s.address);
    for (const DiscoveryMessage& m :
         discoveryConfigs(m_settings, named ? *named : DiscoveryStation{s.address, {}}))
        publish(m.topic, m.payload, true);
    s.announced = true;
}

void Link::setStations(const QList<DiscoveryStation>& stations) {
    const QList<DiscoveryStation> before = std::exchange(m_listed, stations);
    if (!discovering() || !m_mosq)
        return;
    for (const DiscoveryStation& old : before) {
        const DiscoveryStation* now = listed(m_listed, old.address);
        if (now && *now == old)
            continue;
        if (!now) {
            // Gone from the list: its entities go from Home Assistant. Should
            // it answer again, its next reading announces it anew.
            for (const DiscoveryMessage& m : discoveryRemoval(m_settings, old.address))
                publish(m.topic, m.payload, true);
            m_stations.erase(old.address);
        } else if (const auto it = m_stations.find(old.address); it != m_stations.end()) {
            it->second.announced = false; // renamed: sent again below
        }
    }
    if (m_state == State::Connected)
        for (const DiscoveryStation& d : m_listed)
            announce(station(d.address));
    updateWatches();
}

void Link::noteDiagnostics(Station& s, const core::Reading& r) {
    if (!discovering())
        return;
    if (!r.ok())
        ++s.failedPolls;
    else if (r.rttMs)
        s.roundTrip = QByteArray::number(core::roundedRoundTrip(*r.rttMs), 'f', 1);
}

void Link::publishDiagnostics(Station& s) {
    if (!discovering())
        return;
    if (!s.roundTrip.isEmpty())
        publish(s.base + kRoundTripKey, std::exchange(s.roundTrip, {}), true);
    if (s.failedPolls != s.failedPublished) {
        publish(s.base + kFailedPollsKey, QByteArray::number(s.failedPolls), true);
        s.failedPublished = s.failedPolls;
    }
}

} // namespace mqtt
