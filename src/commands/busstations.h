// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

class QSettings;

namespace commands {

// One station of the bus view's list: its address and, if the user gave one,
// a name.
struct BusStation {
    int address = 0;
    QString name;

    friend bool operator==(const BusStation&, const BusStation&) = default;
};

// The list as sensortool.ini holds it: the array [busStations], each entry an
// address and a name.
struct BusStationsRead {
    QList<BusStation> stations;
    // Each entry that was left out, in words: no address of 1..247, or an
    // address already listed.
    QStringList refused;
};

inline constexpr const char* kBusStationsGroup = "busStations";

// The list holds at most one entry per address the tool polls.
inline constexpr int kMaxBusStations = 247;
// A name is a short label of a table cell and a CSV field.
inline constexpr qsizetype kMaxStationNameLength = 40;

// The name as the list keeps it: control characters (line ends, tabs,
// escapes) taken out, blanks trimmed, at most kMaxStationNameLength
// characters.
QString stationName(const QString& name);

// Reads the list; an entry without a valid address is refused and the rest
// read as they are. Only the first kMaxBusStations entries the file holds
// are looked at, whatever its size= says; the rest are named as dropped in
// one refusal. The settings' group is the same again on return.
BusStationsRead readBusStations(QSettings& settings);
// Replaces the whole list.
void writeBusStations(QSettings& settings, const QList<BusStation>& stations);

// Why `address` cannot join `stations`: out of 1..247 or already listed.
std::optional<QString> refuseBusStation(const QList<BusStation>& stations, int address);

// `stations` with every address of `addresses` that is not listed yet
// appended in order, without a name.
QList<BusStation> withStations(QList<BusStation> stations, const QList<int>& addresses);

// `stations` after the device at `from` was verified at `to`: its entry
// takes the new address and keeps its name and place, and an entry that
// listed `to` before goes (one device answers there now). Nothing when
// `from` is not listed or equals `to`.
std::optional<QList<BusStation>> withStationMoved(QList<BusStation> stations, int from, int to);

} // namespace commands
