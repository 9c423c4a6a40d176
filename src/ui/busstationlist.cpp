// SPDX-License-Identifier: GPL-3.0-or-later
#include "busstationlist.h"

#include "commands/buspoller.h"
#include "desk.h"

#include <QSettings>

namespace ui {

// Loads the station list from the preferences into the poller and saves each edit before handing
// it over. The poller holds the one copy, so stations() reads it there and changed() goes out once
// it is up to date.
BusStationList::BusStationList(commands::BusPoller& poller, Desk& desk)
    : m_poller(poller), m_desk(desk) {}

void BusStationList::load(QSettings& preferences) {
    commands::BusStationsRead read = commands::readBusStations(preferences);
    m_refused = read.refused;
    m_poller.setStations(read.stations);
    emit changed();
}

bool BusStationList::set(QList<commands::BusStation> stations) {
    for (commands::BusStation& s : stations)
        s.name = commands::stationName(s.name);
    // Saved first: on failure the poller keeps its old list.
    if (!m_desk.savePreferences(
            [&stations](QSettings& s) { commands::writeBusStations(s, stations); }))
        return false;
    m_poller.setStations(stations);
    emit changed();
    return true;
}

const QList<commands::BusStation>& BusStationList::stations() const {
    return m_poller.stations();
}

} // namespace ui
