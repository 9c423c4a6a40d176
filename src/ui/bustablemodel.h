// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/buspoller.h"
#include "core/channels.h"

#include <functional>
#include <QAbstractTableModel>
#include <QByteArray>
#include <QTimer>
#include <set>

namespace ui {

// The rows of the bus view: one per station of the poller's list, with its
// last reading, its counters and when it last answered. A failure shows in
// red: the last verdict when it was no good reply, and each failure count
// above 0. The name is edited in place, through `rename`.
class BusTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Name,
        Address,
        FirstChannel, // a column per channel of core::kChannels, in its order
        Verdict = FirstChannel + core::kValueBoxes,
        OkCount,
        TimeoutCount,
        CrcCount,
        ExceptionCount,
        OtherCount,
        RttMedian,
        RttP95,
        LastAnswer,
        kColumns
    };

    // Gives station `row` the name; false when the change did not take.
    using Rename = std::function<bool(int row, const QString& name)>;

    BusTableModel(const commands::BusPoller& poller, Rename rename, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The station list changed.
    void reload();
    // The station at this address was polled: its row shows it within
    // kRefreshMs. Rows change at most that often, so that a fast poll of
    // many stations does not lay the table out again at every reading.
    void stationPolled(int address);
    static constexpr int kRefreshMs = 250;
    // The time since each station last answered has moved on.
    void refreshLastAnswer();
    // Every row changed (the counters were cleared).
    void refreshAll();

    // The table as CSV, CR LF line ends: a header row
    // name,address,CHANNELS,verdict,ok,timeout,crc,exception,other,rtt_median_ms,rtt_p95_ms,last_answer_s
    // (CHANNELS: the keys of core::kChannels, illuminance,temperature,humidity,wind)
    // then a row per station. The values are the last reading's as the
    // value boxes show them (empty unless it was ok), the verdict the
    // command-line tool's word (empty before the first poll), round trips in
    // ms with one decimal and the seconds since the last answer (both empty
    // without one), whatever the window's language.
    QByteArray csv() const;

private:
    bool failed(int row, int column) const;
    QString text(int row, int column) const;

    void refreshPolled();

    const commands::BusPoller& m_poller;
    Rename m_rename;
    QTimer m_refresh;
    std::set<int> m_polled; // addresses polled since the last refresh
};

} // namespace ui
