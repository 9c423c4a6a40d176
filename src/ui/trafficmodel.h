// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/monitor.h"
#include "packedframes.h"

#include <deque>
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <vector>

namespace ui {

// The rows of the traffic monitor ("通信监视"): one per frame the monitor
// reports, oldest first, at most `capacity` of them (the oldest dropped and
// counted), packed until a row is asked for. Frames are gathered and inserted in one batch at most
// every kBatchMs, and not at all while paused; the batch held meanwhile is
// bounded by the capacity too. With failures only, a failed reply or timeout
// shows with the request before it; every frame is kept either way, so the
// filter can be turned off again.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 100'000;
    static constexpr int kBatchMs = 1000;
    enum class Column { Time, Direction, Bytes, Verdict, RoundTrip };
    static constexpr int kColumns = 5;

    explicit TrafficModel(int capacity = kDefaultCapacity, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    commands::TrafficEvent event(int row) const;
    static bool isFailure(const commands::TrafficEvent& e);

    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    void setFailuresOnly(bool on);
    bool failuresOnly() const { return m_failuresOnly; }
    // Every row and every frame held goes, and the dropped count starts again.
    void clear();
    // Frames dropped to keep within the capacity since the last clear().
    qint64 dropped() const { return m_dropped; }
    int capacity() const { return m_capacity; }

    // Rows as the table shows them, tab-separated, one per line.
    QString rowsText(QList<int> rows) const;
    // The rows shown, in the traffic log's line format, one per line.
    QString logText() const;

public slots:
    void append(const commands::TrafficEvent& event);
    // Inserts the frames gathered since the last batch (unless paused).
    void flush();

signals:
    void droppedChanged(qint64 dropped);

private:
    commands::TrafficEvent at(qint64 seq) const { return m_frames.at(seq); }
    qint64 seqOf(int row) const;
    void countDropped(qint64 n);
    void dropOldest(qint64 n);

    int m_capacity;
    // Frames are numbered as they come; frame n is m_frames.at(n) while
    // m_first <= n < m_next.
    PackedFrames m_frames;
    qint64 m_first = 0;
    qint64 m_next = 0;
    std::deque<qint64> m_shown; // with failures only: the frames shown
    std::deque<commands::TrafficEvent> m_pending;
    bool m_paused = false;
    bool m_failuresOnly = false;
    qint64 m_dropped = 0;
    QTimer m_batch;
    QElapsedTimer m_sinceBatch; // since the last batch went in
    QFont m_fixedFont;
};

} // namespace ui
