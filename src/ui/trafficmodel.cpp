// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficmodel.h"

#include "commands/addresscheck.h"
#include "core/trafficlog.h"

#include <algorithm>
#include <QBrush>
#include <QCoreApplication>
#include <QFontDatabase>

namespace ui {

namespace {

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
        if (e.expectedSilence)
            return commands::expectedSilenceText();
        return e.verdict
                   ? core::verdictText(*e.verdict, e.exceptionCode, &QCoreApplication::translate)
                   : QString();
    case Column::RoundTrip:
        return e.rttMs ? QString::number(*e.rttMs, 'f', 1) : QString();
    }
    return {};
}

} // namespace

TrafficModel::TrafficModel(int capacity, QObject* parent)
    : QAbstractTableModel(parent), m_capacity(std::max(1, capacity)),
      m_fixedFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    m_batch.setSingleShot(true);
    connect(&m_batch, &QTimer::timeout, this, &TrafficModel::flush);
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_failuresOnly ? static_cast<qint64>(m_shown.size())
                                           : m_next - m_first);
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

qint64 TrafficModel::seqOf(int row) const {
    return m_failuresOnly ? m_shown[static_cast<std::size_t>(row)] : m_first + row;
}

commands::TrafficEvent TrafficModel::event(int row) const {
    return at(seqOf(row));
}

bool TrafficModel::isFailure(const commands::TrafficEvent& e) {
    return e.verdict && *e.verdict != core::Verdict::Ok && !e.expectedSilence;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const commands::TrafficEvent e = event(index.row());
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(e, column);
    case Qt::ForegroundRole:
        // The address check's expected silence in the table's own colour.
        if (column == Column::Verdict && e.verdict && !e.expectedSilence)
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
    if (static_cast<int>(m_pending.size()) == m_capacity) {
        m_pending.pop_front();
        countDropped(1);
    }
    m_pending.push_back(e);
    if (!m_paused && !m_batch.isActive())
        m_batch.start(m_sinceBatch.isValid()
                          ? static_cast<int>(std::max<qint64>(0, kBatchMs - m_sinceBatch.elapsed()))
                          : 0);
}

void TrafficModel::countDropped(qint64 n) {
    if (n == 0)
        return;
    m_dropped += n;
    emit droppedChanged(m_dropped);
}

void TrafficModel::dropOldest(qint64 n) {
    if (n == 0)
        return;
    const qint64 newFirst = m_first + n;
    if (m_failuresOnly) {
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
    m_frames.dropBefore(newFirst);
    countDropped(n);
}

void TrafficModel::flush() {
    m_batch.stop();
    if (m_paused || m_pending.empty())
        return;
    m_sinceBatch.start();
    // The batch is never larger than the ring, so dropping old frames makes room.
    const auto n = static_cast<qint64>(m_pending.size());
    dropOldest(std::max<qint64>(0, m_next - m_first + n - m_capacity));

    // Rows the batch adds: every frame, or the failures with their requests.
    std::vector<qint64> added;
    if (m_failuresOnly) {
        for (qint64 i = 0; i < n; ++i) {
            const commands::TrafficEvent& e = m_pending[static_cast<std::size_t>(i)];
            if (!isFailure(e))
                continue;
            const qint64 seq = m_next + i;
            const bool request =
                i > 0 ? m_pending[static_cast<std::size_t>(i - 1)].direction == core::Direction::Tx
                      : seq > m_first && at(seq - 1).direction == core::Direction::Tx;
            if (request)
                added.push_back(seq - 1);
            added.push_back(seq);
        }
    }
    const int rows = m_failuresOnly ? static_cast<int>(added.size()) : static_cast<int>(n);
    const int first = rowCount();
    if (rows > 0)
        beginInsertRows({}, first, first + rows - 1);
    for (const commands::TrafficEvent& e : m_pending) {
        m_frames.push(e);
        ++m_next;
    }
    m_pending.clear();
    m_shown.insert(m_shown.end(), added.begin(), added.end());
    if (rows > 0)
        endInsertRows();
}

void TrafficModel::setPaused(bool paused) {
    m_paused = paused;
    if (!paused)
        flush();
}

void TrafficModel::setFailuresOnly(bool on) {
    if (on == m_failuresOnly)
        return;
    beginResetModel();
    m_failuresOnly = on;
    m_shown.clear();
    if (on) {
        for (qint64 seq = m_first; seq < m_next; ++seq) {
            if (!isFailure(at(seq)))
                continue;
            if (seq > m_first && at(seq - 1).direction == core::Direction::Tx)
                m_shown.push_back(seq - 1);
            m_shown.push_back(seq);
        }
    }
    endResetModel();
}

void TrafficModel::clear() {
    beginResetModel();
    m_frames.clear();
    m_shown.clear();
    m_pending.clear();
    m_first = m_next = 0;
    m_dropped = 0;
    endResetModel();
    emit droppedChanged(0);
}

QString TrafficModel::rowsText(QList<int> rows) const {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        QStringList cells;
        for (int c = 0; c < kColumns; ++c)
            cells << cellText(event(row), static_cast<Column>(c));
        lines << cells.join(u'\t');
    }
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

QString TrafficModel::logText() const {
    QString text;
    for (int row = 0; row < rowCount(); ++row) {
        const commands::TrafficEvent e = event(row);
        text += core::trafficLogLine(e.time, e.direction, e.bytes, e.verdict, e.exceptionCode,
                                     e.rttMs) +
                u'\n';
    }
    return text;
}

} // namespace ui
