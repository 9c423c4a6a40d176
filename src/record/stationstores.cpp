// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationstores.h"

#include "serial/outputfile.h"

#include <algorithm>
#include <cmath>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace record {

// Files readings into one store per station address and writes chosen stores out as CSV. append()
// finds or creates the store; stores are only added at the end and none is removed, so an index
// once returned keeps its meaning. Both exports go through writeExport(), which builds the whole
// text in memory before the file is touched. The constructor adds the first store with address 0,
// so m_stores is never empty and front() and index 0 can be used unchecked.
StationStores::StationStores(int firstCapacityLog2, int furtherCapacityLog2)
    : m_furtherCapacityLog2(furtherCapacityLog2) {
    m_stores.push_back({0, std::make_unique<ReadingStore>(firstCapacityLog2)});
}

std::optional<int> StationStores::indexOf(int address) const {
    for (int i = 0; i < count(); ++i)
        if (m_stores[std::size_t(i)].address == address)
            return i;
    return std::nullopt;
}

std::optional<int> StationStores::append(const core::Reading& reading) {
    std::optional<int> index = reading.address > 0 ? indexOf(reading.address) : 0;
    if (!index) {
        if (!reading.ok())
            return std::nullopt;
        // The first station to answer takes over the first store, along with whatever was filed
        // there without an address. If station 5 answers before station 3, 5 gets index 0 and 3
        // gets index 1, while addresses() lists 3, 5.
        if (m_stores.front().address == 0) {
            m_stores.front().address = reading.address;
            index = 0;
        } else {
            m_stores.push_back(
                {reading.address, std::make_unique<ReadingStore>(m_furtherCapacityLog2)});
            index = count() - 1;
        }
    }
    store(*index).append(reading);
    return index;
}

QList<int> StationStores::addresses() const {
    QList<int> list;
    for (const Station& s : m_stores)
        if (s.address > 0)
            list << s.address;
    std::sort(list.begin(), list.end());
    return list;
}

std::optional<std::pair<qint64, qint64>> StationStores::timeSpan(const QList<int>& indexes) const {
    std::optional<std::pair<qint64, qint64>> span;
    for (int i : indexes) {
        const ReadingStore& s = store(i);
        // An empty store has no times to compare, so it must not widen the span. Stores covering
        // 100 to 200 and 150 to 400 give 100 to 400.
        if (s.isEmpty())
            continue;
        span = span ? std::pair{std::min(span->first, s.firstTime()),
                                std::max(span->second, s.lastTime())}
                    : std::pair{s.firstTime(), s.lastTime()};
    }
    return span;
}

namespace {

struct Source {
    const ReadingStore* store;
    int address; // written when the export has the column; 0 writes nothing
};

// The samples of [fromMs, toMs] of every source, merged in time order (a
// source's own order kept on equal times), one CSV row each.
bool writeExport(const std::vector<Source>& sources, bool addressColumn, qint64 fromMs, qint64 toMs,
                 const QString& path, QString* error) {
    QByteArray text(addressColumn ? "time,address" : "time");
    for (const core::Channel& c : core::kChannels)
        text += QByteArray(",") + c.key;
    text += "\r\n";
    struct Row {
        qint64 timeMs;
        std::size_t source;
        qsizetype index;
    };
    std::vector<Row> rows;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const ReadingStore& s = *sources[k].store;
        // Times are whole milliseconds, so the bound for toMs + 1 keeps samples stamped exactly
        // toMs in the range.
        const qsizetype end = s.lowerBound(toMs + 1);
        for (qsizetype i = s.lowerBound(fromMs); i < end; ++i)
            rows.push_back({s.sample(i).timeMs, k, i});
    }
    // Rows were gathered source by source, so a stable sort leaves equal times in the order of the
    // sources and, within one source, in the order of its samples.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.timeMs < b.timeMs; });
    for (const Row& row : rows) {
        const ReadingStore::Sample s = sources[row.source].store->sample(row.index);
        text += core::isoTime(QDateTime::fromMSecsSinceEpoch(s.timeMs)).toUtf8();
        if (addressColumn) {
            text += ',';
            if (sources[row.source].address > 0)
                text += QByteArray::number(sources[row.source].address);
        }
        // The comma is written even for a NaN, which stands for a missing value, so later values
        // stay under their headings. The shortest form still reads back as the same double.
        for (double v : s.values) {
            text += ',';
            if (!std::isnan(v))
                text += QString::number(v, 'g', QLocale::FloatingPointShortest).toUtf8();
        }
        text += "\r\n";
    }
    QString reason;
    if (serial::writeWholeFile(path, text, &reason))
        return true;
    if (error)
        *error = QCoreApplication::translate("record", "无法写入 %1：%2").arg(path, reason);
    return false;
}

} // namespace

bool exportRange(const ReadingStore& store, qint64 fromMs, qint64 toMs, const QString& path,
                 QString* error) {
    return writeExport({{&store, 0}}, false, fromMs, toMs, path, error);
}

bool exportStations(const StationStores& stores, const QList<int>& indexes, qint64 fromMs,
                    qint64 toMs, const QString& path, QString* error) {
    std::vector<Source> sources;
    // The sources only point into stores, which must outlive the export. An index listed twice has
    // its rows written twice.
    for (int i : indexes)
        sources.push_back({&stores.store(i), stores.address(i)});
    return writeExport(sources, true, fromMs, toMs, path, error);
}

} // namespace record
