// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "readingstore.h"

#include <memory>
#include <optional>
#include <QList>
#include <utility>
#include <vector>

namespace record {

// The trend's readings kept per station, one ReadingStore each, in the order
// the stations first answered: the chart draws a line per station and
// channel from them. The first store is there from the start; it belongs to
// no station until the first station's readings come in.
//
// A station gets its store with its first reading that carries values, so
// that the failed polls of addresses that never answer (a bus scan's silent
// addresses) hold no memory. The first store holds as many readings as a
// store does by default (36 h at one a second); each further station's a
// quarter of that (9 h), so that a bus of 32 stations takes about 100 MB,
// not 400. A failed poll of a station that has a store
// breaks its line there. A reading that names no station (address 0, the
// broadcast, which nothing answers) goes to the first store.
class StationStores {
public:
    static constexpr int kFurtherCapacityLog2 = ReadingStore::kDefaultCapacityLog2 - 2;

    explicit StationStores(int firstCapacityLog2 = ReadingStore::kDefaultCapacityLog2,
                           int furtherCapacityLog2 = kFurtherCapacityLog2);

    // Files the reading; the index of the store it went to, or nullopt when
    // it was not kept (a failed poll of a station without a store).
    std::optional<int> append(const core::Reading& reading);

    int count() const { return int(m_stores.size()); }
    // The station of a store; 0 while the first store is no station's yet.
    int address(int index) const { return m_stores[std::size_t(index)].address; }
    // The store of a station, nullopt when it has none.
    std::optional<int> indexOf(int address) const;
    ReadingStore& store(int index) { return *m_stores[std::size_t(index)].store; }
    const ReadingStore& store(int index) const { return *m_stores[std::size_t(index)].store; }
    // The stations that have a store, ascending.
    QList<int> addresses() const;

    // The oldest and the newest time held over the stores listed, nullopt
    // when they hold nothing.
    std::optional<std::pair<qint64, qint64>> timeSpan(const QList<int>& indexes) const;

private:
    struct Station {
        int address = 0;
        std::unique_ptr<ReadingStore> store;
    };
    int m_furtherCapacityLog2;
    std::vector<Station> m_stores;
};

// Writes the readings of the stores listed over [fromMs, toMs] as CSV, in
// time order: time (ISO 8601 local with offset), the station (empty for the
// first store while it is no station's), then the channel values as
// numbers, empty where a reading had none. Replaced whole or not at all.
bool exportStations(const StationStores& stores, const QList<int>& indexes, qint64 fromMs,
                    qint64 toMs, const QString& path, QString* error);

} // namespace record
