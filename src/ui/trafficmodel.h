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
// counted), kept packed (PackedFrames). Frames are gathered and inserted in
// one batch about every kBatchMs, and not at all while paused; the batch
// held meanwhile is bounded by the capacity too. A frame that comes when the
// batch is due goes in at the end of its turn with the frames that waited;
// a frame that comes earlier waits for such a frame, or kBatchMs at the
// most. The slack lets a poll every kBatchMs bring its batch in with its
// query, a little early or late, so the rows cost no wake-up of their own. With failures only, a
// failed reply or timeout shows with the request before it; with one station, only that station's
// frames show. Every frame is kept either way, so the filters can be turned
// off again.
//
// A frame's station: a request's is its byte 0; a reply or a timeout goes
// with the request just before it, so that a station's exchanges show whole
// (a reply from another address with the request it answered); any other
// frame received (an active upload, stray bytes) is byte 0's. The address
// query FA 25 and the broadcast name no station 1..247: they show with every
// station alone.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 100'000;
    // The bound while the monitor's window has never been opened: the last
    // 500 polls' frames, some 15 KiB packed, instead of a history that grows
    // to its full bound unseen.
    static constexpr int kUnopenedCapacity = 1'000;
    static constexpr int kBatchMs = 1000;
    static constexpr int kBatchSlackMs = 100;
    enum class Column { Time, Direction, Bytes, Verdict, RoundTrip };
    static constexpr int kColumns = 5;

    explicit TrafficModel(int capacity = kDefaultCapacity, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    commands::TrafficEvent eventAt(int row) const;
    static bool isFailure(const commands::TrafficEvent& e);

    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    void setFailuresOnly(bool on);
    bool failuresOnly() const { return m_failuresOnly; }
    // Shows only the frames of one station (1..247), or every frame with 0.
    void setStation(int address);
    int station() const { return m_station; }
    // The stations asked, or heard from in a good frame, ascending.
    const QList<int>& stations() const { return m_stations; }
    // Every row and every frame held goes, and the dropped count starts again.
    void clear();
    // Frames dropped to keep within the capacity since the last clear().
    qint64 dropped() const { return m_dropped; }
    int capacity() const { return m_capacity; }
    // Lets the history grow to `capacity` frames from now on; what is kept
    // stays (a smaller bound changes nothing).
    void raiseCapacity(int capacity);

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
    void stationsChanged();

private:
    TrafficFrame at(qint64 seq) const { return m_frames.at(seq); }
    bool filtered() const { return m_failuresOnly || m_station != 0; }
    bool isShown(qint64 seq) const;
    // The frames of [from, to) that the filters show, with the requests of
    // the failures shown.
    std::vector<qint64> shownAmong(qint64 from, qint64 to) const;
    void refilter();
    void noteStation(int address);
    qint64 seqOf(int row) const;
    void countDropped(qint64 n);
    void dropOldest(qint64 n);

    int m_capacity;
    // Frames are numbered as they come; frame n is m_frames.at(n) while
    // m_first <= n < m_next.
    PackedFrames m_frames;
    qint64 m_first = 0;
    qint64 m_next = 0;
    std::deque<qint64> m_shown; // with a filter: the frames shown
    std::deque<TrafficFrame> m_pending;
    bool m_paused = false;
    bool m_failuresOnly = false;
    int m_station = 0;
    QList<int> m_stations;
    int m_requestStation = -1; // the station of the frame before, when it was a request
    qint64 m_dropped = 0;
    QTimer m_batch;
    QElapsedTimer m_sinceBatch; // since the last batch went in
    QFont m_fixedFont;
};

} // namespace ui
