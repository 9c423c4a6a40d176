// SPDX-License-Identifier: GPL-3.0-or-later
#include "busstations.h"

#include "core/frames.h"

#include <algorithm>
#include <QCoreApplication>
#include <QSettings>

namespace commands {

namespace {

// Keeps the bus stations' list in a QSettings array and decides which addresses may join it.
// refuseBusStation is the shared gate: readBusStations and withStations put each candidate to it
// against the list built so far, so the first of two equal addresses stays and the second is
// turned away. stationName cleans names on reading and also the texts quoted in refusals. Writing
// replaces the stored array with the list as given, and withStationMoved edits a copy.
constexpr const char* kAddressKey = "address";
constexpr const char* kNameKey = "name";

bool listed(const QList<BusStation>& stations, int address) {
    return std::any_of(stations.begin(), stations.end(),
                       [address](const BusStation& s) { return s.address == address; });
}

} // namespace

std::optional<QString> refuseBusStation(const QList<BusStation>& stations, int address) {
    if (address < core::kLowestStation || address > core::kHighestStation)
        return QCoreApplication::translate("commands", "站点地址须为 %1 至 %2")
            .arg(core::kLowestStation)
            .arg(core::kHighestStation);
    if (listed(stations, address))
        return QCoreApplication::translate("commands", "地址 %1 已在列表中").arg(address);
    return std::nullopt;
}

// Trimming comes after the control characters are gone, so a blank that stood behind an escape
// character is cut as well. The limit counts UTF-16 units: a pair split by the cut at 40 leaves
// 39.
QString stationName(const QString& name) {
    QString kept;
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control)
            kept += c;
    kept = kept.trimmed();
    if (kept.size() > kMaxStationNameLength) {
        kept.truncate(kMaxStationNameLength);
        // A surrogate pair is kept whole or not at all.
        if (kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return kept;
}

BusStationsRead readBusStations(QSettings& settings) {
    BusStationsRead read;
    const QString group = QString::fromLatin1(kBusStationsGroup);
    // The entries the file really holds: its size= may claim billions, and
    // one look per claimed entry would hold the start for hours.
    settings.beginGroup(group);
    const QStringList groups = settings.childGroups();
    settings.endGroup();
    const int size = settings.beginReadArray(group);
    QList<int> present;
    for (const QString& g : groups) {
        bool number = false;
        const int index = g.toInt(&number);
        // Entries are numbered from 1 in the file. With size=3 and groups 1, 3 and 7, entries 1
        // and 3 are taken; the gap at 2 costs nothing and 7 lies past the claimed size.
        if (number && index >= 1 && index <= size)
            present << index;
    }
    // Sorted as numbers, since as text "10" would come before "2"; the cut below and the choice
    // between duplicates both depend on file order.
    std::sort(present.begin(), present.end());
    if (present.size() > kMaxBusStations) {
        // Built before the resize, which discards the element it names: of 250 entries,
        // present[247] is the 248th and 3 are reported unread.
        read.refused << QCoreApplication::translate("commands",
                                                    "第 %1 项起的 %2 项未读：列表最多 %3 个站点")
                            .arg(present[kMaxBusStations])
                            .arg(present.size() - kMaxBusStations)
                            .arg(kMaxBusStations);
        present.resize(kMaxBusStations);
    }
    for (const int index : std::as_const(present)) {
        const int i = index - 1;
        settings.setArrayIndex(i);
        const QString text = settings.value(QString::fromLatin1(kAddressKey)).toString();
        bool number = false;
        const int address = text.trimmed().toInt(&number);
        const std::optional<QString> refusal =
            number ? refuseBusStation(read.stations, address)
                   : QCoreApplication::translate("commands", "站点地址须为 %1 至 %2")
                         .arg(core::kLowestStation)
                         .arg(core::kHighestStation);
        if (refusal) {
            // The last two texts go in through one arg call, so a "%3" inside the stored address
            // is not taken for a place marker.
            read.refused << QCoreApplication::translate("commands", "第 %1 项（地址 \"%2\"）：%3")
                                .arg(i + 1)
                                .arg(stationName(text), *refusal);
            continue;
        }
        read.stations.append(
            {address, stationName(settings.value(QString::fromLatin1(kNameKey)).toString())});
    }
    settings.endArray();
    return read;
}

void writeBusStations(QSettings& settings, const QList<BusStation>& stations) {
    // Without the removal, a shorter list would leave the higher-numbered entries of the old one
    // in the file.
    settings.remove(QString::fromLatin1(kBusStationsGroup));
    settings.beginWriteArray(QString::fromLatin1(kBusStationsGroup), int(stations.size()));
    for (int i = 0; i < stations.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QString::fromLatin1(kAddressKey), stations[i].address);
        settings.setValue(QString::fromLatin1(kNameKey), stations[i].name);
    }
    settings.endArray();
}

QList<BusStation> withStations(QList<BusStation> stations, const QList<int>& addresses) {
    // The list grows as it is checked, so an address given twice is appended once; a refused one
    // is skipped silently.
    for (int address : addresses)
        if (!refuseBusStation(stations, address))
            stations.append({address, QString()});
    return stations;
}

std::optional<QList<BusStation>> withStationMoved(QList<BusStation> stations, int from, int to) {
    const auto at = [&](int address) {
        return std::find_if(stations.begin(), stations.end(),
                            [address](const BusStation& s) { return s.address == address; });
    };
    if (from == to || at(from) == stations.end())
        return std::nullopt;
    if (const auto old = at(to); old != stations.end())
        stations.erase(old);
    // Looked up again because the erase may have shifted the entries. It is still there, as from
    // and to differ. Moving 9 to 5 in 1, 5, 9 gives 1, 5, the latter under the name 9 had.
    at(from)->address = to;
    return stations;
}

} // namespace commands
