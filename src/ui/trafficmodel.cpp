// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficmodel.h"

#include "commands/addresscheck.h"
#include "core/frames.h"
#include "core/trafficlog.h"

#include <algorithm>
#include <QBrush>
#include <QCoreApplication>
#include <QFontDatabase>

namespace ui {

namespace {

// A free function has no tr(), so it names the model's context itself; its strings then sit with
// the header titles. A frame of no direction, such as a timeout's, gets the dash.
QString directionText(core::Direction d) {
    switch (d) {
    case core::Direction::Tx:
        return QCoreApplication::translate("ui::TrafficModel", "发");
    case core::Direction::Rx:
        return QCoreApplication::translate("ui::TrafficModel", "收");
    case core::Direction::None:
        break;
    }
    return QStringLiteral("—");
}

// Both data() and rowsText() take their cells from here, so copied rows read exactly as the table
// shows them.
QString cellText(const commands::TrafficEvent& e, TrafficModel::Column column) {
    using Column = TrafficModel::Column;
    switch (column) {
    case Column::Time:
        return e.time.toString(QStringLiteral("hh:mm:ss.zzz"));
    case Column::Direction:
        return directionText(e.direction);
    case Column::Bytes:
        return QString::fromLatin1(e.bytes.toHex(' ').toUpper());
    case Column::Verdict:
        // The order decides which text wins: a drop goes before an expected silence, and that
        // before the plain verdict. An event with none of them, such as a request just sent,
        // leaves the cell empty.
        if (e.dropped)
            return core::droppedText(*e.dropped, &QCoreApplication::translate);
        if (e.expectedSilence)
            return commands::expectedSilenceText();
        return e.verdict
                   ? core::verdictText(*e.verdict, e.exceptionCode, &QCoreApplication::translate)
                   : QString();
    case Column::RoundTrip:
        // A missing time gives an empty cell rather than 0.0; 12.34 shows as 12.3.
        return e.rttMs ? QString::number(*e.rttMs, 'f', 1) : QString();
    }
    return {};
}

} // namespace

TrafficModel::TrafficModel(int capacity, QObject* parent)
    : QAbstractTableModel(parent), m_capacity(std::max(1, capacity)),
      m_fixedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    m_batch.setSingleShot(true);
    // The waiting frames' timer keeps its time, so a batch is never early.
    m_batch.setTimerType(Qt::PreciseTimer);
    connect(&m_batch, &QTimer::timeout, this, &TrafficModel::flush);
}

// The bound only ever grows, so nothing has to be dropped here and append() can test its queue for
// equality with it.
void TrafficModel::raiseCapacity(int capacity) {
    m_capacity = std::max(m_capacity, capacity);
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // Unfiltered, rows are counted from the frame numbers alone: m_first = 200 and m_next = 1200
    // make 1000 rows. Whatever moves either number must therefore do so between the matching begin
    // and end calls.
    return static_cast<int>(filtered() ? static_cast<qint64>(m_shown.size()) : m_next - m_first);
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// Row 3 is frame 203 when m_first is 200; filtered, it is the fourth entry of m_shown. The row is
// not checked here, so callers keep it below rowCount().
qint64 TrafficModel::seqOf(int row) const {
    return filtered() ? m_shown[static_cast<std::size_t>(row)] : m_first + row;
}

commands::TrafficEvent TrafficModel::eventAt(int row) const {
    return at(seqOf(row)).event;
}

bool TrafficModel::isFailure(const commands::TrafficEvent& e) {
    // A dropped frame counts as a failure even where silence was expected; that exemption covers
    // the verdict alone.
    return e.dropped || (e.verdict && *e.verdict != core::Verdict::Ok && !e.expectedSilence);
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The frame is unpacked into a copy on every call, whatever the role.
    const commands::TrafficEvent e = eventAt(index.row());
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(e, column);
    case Qt::ForegroundRole:
        // The address check's expected silence in the table's own colour.
        if (column == Column::Verdict && (e.verdict || e.dropped) && !e.expectedSilence)
            return QBrush(isFailure(e) ? QColor(Qt::red) : QColor(0, 128, 0));
        break;
    case Qt::BackgroundRole:
        if (isFailure(e))
            return QBrush(QColor(255, 232, 232));
        break;
    case Qt::FontRole:
        if (column == Column::Bytes)
            return m_fixedFont;
        break;
    case Qt::TextAlignmentRole:
        if (column == Column::RoundTrip)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[kColumns] = {QT_TR_NOOP("时间"), QT_TR_NOOP("方向"),
                                                 QT_TR_NOOP("字节"), QT_TR_NOOP("判定"),
                                                 QT_TR_NOOP("往返 (ms)")};
    return section >= 0 && section < kColumns ? tr(titles[section]) : QVariant();
}

void TrafficModel::append(const commands::TrafficEvent& e) {
    // The cast keeps addresses above 127 positive: byte F7 is 247, where a signed char would give
    // -9. A frame without bytes counts as 0.
    const int byte0 = e.bytes.isEmpty() ? 0 : static_cast<std::uint8_t>(e.bytes[0]);
    const bool request = e.direction == core::Direction::Tx;
    // After a request to 5, a timeout without bytes is filed under 5. The request is remembered
    // for one frame only, so a second frame received after it goes by its own first byte.
    const int station = request || m_requestStation < 0 ? byte0 : m_requestStation;
    m_requestStation = request ? byte0 : -1;
    // A reply adds its station only when it is good and comes from the address asked; a wrong
    // responder or a damaged first byte must not enter the list.
    if (request || (station == byte0 && e.verdict == core::Verdict::Ok))
        noteStation(station);
    // While paused nothing empties the queue, so its oldest frame makes way. It counts as dropped
    // although it never had a row.
    if (static_cast<int>(m_pending.size()) == m_capacity) {
        m_pending.pop_front();
        countDropped(1);
    }
    m_pending.push_back({e, station});
    if (m_paused)
        return;
    // The frames gathered go in with a frame that comes once the batch is
    // due, at the end of its turn; a timer of their own runs only for frames
    // that no such frame follows.
    const bool due = !m_sinceBatch.isValid() || m_sinceBatch.elapsed() >= kBatchMs - kBatchSlackMs;
    // Due means no batch yet, or at least 900 ms since the last. Starting at 0 cuts short a longer
    // wait already running, while a timer already at 0 is left alone.
    if (due && (!m_batch.isActive() || m_batch.interval() != 0))
        m_batch.start(0);
    else if (!m_batch.isActive())
        m_batch.start(kBatchMs);
}

void TrafficModel::noteStation(int address) {
    if (address < core::kLowestStation || address > core::kHighestStation)
        return;
    // The list stays sorted and free of duplicates, which this search relies on.
    const auto at = std::lower_bound(m_stations.begin(), m_stations.end(), address);
    if (at != m_stations.end() && *at == address)
        return;
    m_stations.insert(at, address);
    emit stationsChanged();
}

void TrafficModel::countDropped(qint64 n) {
    if (n == 0)
        return;
    m_dropped += n;
    emit droppedChanged(m_dropped);
}

void TrafficModel::dropOldest(qint64 n) {
    // Without this return, the unfiltered branch would announce a removal ending at row -1.
    if (n == 0)
        return;
    const qint64 newFirst = m_first + n;
    // Filtered, fewer rows than frames may go: with 3, 7 and 12 shown and a new first frame 10,
    // two rows leave. If none of the old frames was shown, the view is told nothing.
    if (filtered()) {
        const auto gone = std::lower_bound(m_shown.begin(), m_shown.end(), newFirst);
        const int rows = static_cast<int>(gone - m_shown.begin());
        if (rows > 0) {
            beginRemoveRows({}, 0, rows - 1);
            m_shown.erase(m_shown.begin(), gone);
            m_first = newFirst;
            endRemoveRows();
        }
    } else {
        beginRemoveRows({}, 0, static_cast<int>(n) - 1);
        m_first = newFirst;
        endRemoveRows();
    }
    m_first = newFirst;
    // The ring lets its frames go only after their rows are gone, so no row left in the model
    // refers to a frame already discarded.
    m_frames.dropBefore(newFirst);
    countDropped(n);
}

void TrafficModel::flush() {
    // setPaused() calls this directly too, so a timer still running is stopped lest it fire again
    // for the same frames.
    m_batch.stop();
    if (m_paused || m_pending.empty())
        return;
    m_sinceBatch.start();
    // The batch is never larger than the capacity, so dropping old frames makes room.
    const auto n = static_cast<qint64>(m_pending.size());
    // With a capacity of 1000, 990 frames held and 30 waiting, the oldest 20 go.
    dropOldest(std::max<qint64>(0, m_next - m_first + n - m_capacity));

    const qint64 from = m_next;
    // Each push moves m_next along with it, which keeps a frame's number equal to its place in the
    // ring.
    const auto intoRing = [this] {
        for (const TrafficFrame& f : m_pending) {
            m_frames.push(f);
            ++m_next;
        }
        m_pending.clear();
    };
    // Read after dropOldest(), since removing rows shifts where the new ones begin.
    const int first = rowCount();
    if (!filtered()) {
        beginInsertRows({}, first, first + static_cast<int>(n) - 1);
        intoRing();
        endInsertRows();
        return;
    }
    // Filtered, the rows come from m_shown alone: the ring takes the frames
    // first, then the rows the filters show among them go in.
    intoRing();
    const std::vector<qint64> added = shownAmong(from, m_next);
    if (added.empty())
        return;
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    m_shown.insert(m_shown.end(), added.begin(), added.end());
    endInsertRows();
}

bool TrafficModel::isShown(qint64 seq) const {
    return m_station == 0 || at(seq).station == m_station;
}

std::vector<qint64> TrafficModel::shownAmong(qint64 from, qint64 to) const {
    std::vector<qint64> shown;
    for (qint64 seq = from; seq < to; ++seq) {
        if (!isShown(seq))
            continue;
        if (m_failuresOnly) {
            if (!isFailure(at(seq).event))
                continue;
            // The request may have gone in with an earlier batch and gets its row only now, ahead
            // of its failed reply. The check against m_first keeps from reading a request that was
            // already dropped.
            if (seq > m_first && at(seq - 1).event.direction == core::Direction::Tx &&
                isShown(seq - 1))
                shown.push_back(seq - 1);
        }
        shown.push_back(seq);
    }
    return shown;
}

// Only the choice of rows is rebuilt. Frames still waiting in m_pending are not looked at; flush()
// applies the filters to them.
void TrafficModel::refilter() {
    beginResetModel();
    m_shown.clear();
    if (filtered()) {
        const std::vector<qint64> shown = shownAmong(m_first, m_next);
        m_shown.assign(shown.begin(), shown.end());
    }
    endResetModel();
}

void TrafficModel::setPaused(bool paused) {
    m_paused = paused;
    if (!paused)
        flush();
}

void TrafficModel::setFailuresOnly(bool on) {
    if (on == m_failuresOnly)
        return;
    m_failuresOnly = on;
    refilter();
}

void TrafficModel::setStation(int address) {
    if (address == m_station)
        return;
    m_station = address;
    refilter();
}

// The filters, the pause and the list of stations stay. Numbering restarts at 0 together with the
// ring, and the last request is forgotten, so a reply arriving next is filed by its own first
// byte. A batch timer still running finds nothing waiting and does no harm.
void TrafficModel::clear() {
    beginResetModel();
    m_frames.clear();
    m_shown.clear();
    m_pending.clear();
    m_first = m_next = 0;
    m_dropped = 0;
    m_requestStation = -1;
    endResetModel();
    emit droppedChanged(0);
}

QString TrafficModel::rowsText(QList<int> rows) const {
    // Rows may come in any order and repeated, as from a selection of cells: 7, 3, 7 gives rows 3
    // and 7 once each.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        QStringList cells;
        for (int c = 0; c < kColumns; ++c)
            cells << cellText(eventAt(row), static_cast<Column>(c));
        lines << cells.join(u'\t');
    }
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

// This follows the filters as the table does, and frames still waiting for their batch are left
// out.
QString TrafficModel::logText() const {
    QString text;
    for (int row = 0; row < rowCount(); ++row) {
        const commands::TrafficEvent e = eventAt(row);
        text += core::trafficLogLine(e.time, e.direction, e.bytes, e.verdict, e.exceptionCode,
                                     e.rttMs, e.dropped) +
                u'\n';
    }
    return text;
}

} // namespace ui
