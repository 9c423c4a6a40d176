// SPDX-License-Identifier: GPL-3.0-or-later
#include "bustablemodel.h"

#include "channeltext.h"
#include "commands/resultjson.h"
#include "core/channels.h"
#include "core/verdict.h"
#include "record/csvwriter.h"

#include <algorithm>
#include <QColor>
#include <QCoreApplication>
#include <QStringList>

namespace ui {

namespace {

// Shows the poller's stations as table rows and writes the same rows as CSV. The model keeps no
// readings of its own: text(), failed() and csv() ask the poller by station address each time, so
// a change there shows as soon as a view asks again. What it does hold is the set of addresses
// polled since the last refresh; stationPolled() fills it and a timer empties it through
// refreshPolled(). A rename goes out through the callback and comes back as a reload().
const QColor kFailureText(0xb0, 0x00, 0x00);
const QColor kFailureFill(0xff, 0xd8, 0xd8);

// The channel a value column shows.
std::optional<std::size_t> channelOf(int column) {
    // FirstChannel is 2, so column 3 gives channel 1. The columns before it and from Verdict on
    // give nothing, which lets callers use this as the test for a value column.
    if (column < BusTableModel::FirstChannel || column >= BusTableModel::Verdict)
        return std::nullopt;
    return std::size_t(column - BusTableModel::FirstChannel);
}

// The verdicts a count column adds up; Other takes every other one, the
// polls not sent while the line was away included.
std::optional<core::Verdict> verdictOf(int column) {
    switch (column) {
    case BusTableModel::OkCount:
        return core::Verdict::Ok;
    case BusTableModel::TimeoutCount:
        return core::Verdict::Timeout;
    case BusTableModel::CrcCount:
        return core::Verdict::Crc;
    case BusTableModel::ExceptionCount:
        return core::Verdict::Exception;
    default:
        return std::nullopt;
    }
}

// The Other count is what remains after the four named verdicts. Polls not sent are added to
// requests before the subtraction: 10 requests, 2 not sent, 7 ok, 1 timeout, 1 CRC error and 0
// exceptions leave 10 + 2 - 7 - 1 - 1 - 0 = 3. A column without a verdict also ends up here, so
// callers pass only OkCount to OtherCount.
std::int64_t countOf(const core::ExchangeStats::Totals& t, int column) {
    if (const auto v = verdictOf(column))
        return t.count(*v);
    return t.requests + t.count(core::Verdict::NotSent) - t.count(core::Verdict::Ok) -
           t.count(core::Verdict::Timeout) - t.count(core::Verdict::Crc) -
           t.count(core::Verdict::Exception);
}

// Whole units, rounded down: 59999 ms reads as 59 seconds, and 3725000 ms as 1 hour 2 minutes,
// since 3725 % 3600 = 125 and 125 / 60 = 2. Without an answer so far it is a dash.
QString sinceText(std::optional<qint64> ms) {
    if (!ms)
        return QStringLiteral("—");
    const qint64 s = *ms / 1000;
    if (s < 60)
        return QCoreApplication::translate("ui::BusTableModel", "%1 秒前").arg(s);
    if (s < 3600)
        return QCoreApplication::translate("ui::BusTableModel", "%1 分 %2 秒前")
            .arg(s / 60)
            .arg(s % 60);
    return QCoreApplication::translate("ui::BusTableModel", "%1 小时 %2 分前")
        .arg(s / 3600)
        .arg(s % 3600 / 60);
}

// For the CSV: a missing time is an empty field here, not the dash of the table.
QString msField(const std::optional<double>& ms) {
    return ms ? QString::number(*ms, 'f', 1) : QString();
}

} // namespace

BusTableModel::BusTableModel(const commands::BusPoller& poller, Rename rename, QObject* parent)
    : QAbstractTableModel(parent), m_poller(poller), m_rename(std::move(rename)) {
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &BusTableModel::refreshPolled);
}

int BusTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_poller.stations().size());
}

int BusTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// A station without a reading yet has not failed. The count test relies on the enum keeping
// TimeoutCount to OtherCount together, with OkCount outside them.
bool BusTableModel::failed(int row, int column) const {
    const int address = m_poller.stations()[row].address;
    if (column == Verdict) {
        const auto r = m_poller.lastReading(address);
        return r && !r->ok();
    }
    if (column >= TimeoutCount && column <= OtherCount)
        return countOf(m_poller.counts(address), column) > 0;
    return false;
}

// Expects a row inside the list, which data() checks. The fixed columns return from the switch;
// value columns are tried next, and what is left can only be a count column.
QString BusTableModel::text(int row, int column) const {
    const commands::BusStation& station = m_poller.stations()[row];
    const auto reading = m_poller.lastReading(station.address);
    switch (column) {
    case Name:
        return station.name;
    case Address:
        return QString::number(station.address);
    case Verdict:
        return reading ? core::verdictText(reading->verdict, reading->exceptionCode,
                                           &QCoreApplication::translate)
                       : QStringLiteral("—");
    case RttMedian:
        return roundTripText(m_poller.rttPercentile(station.address, 50));
    case RttP95:
        return roundTripText(m_poller.rttPercentile(station.address, 95));
    case LastAnswer:
        return sinceText(m_poller.sinceAnsweredMs(station.address));
    default:
        break;
    }
    if (const auto k = channelOf(column)) {
        // The error mark is tested before the value, so a marked channel shows the error text
        // whatever its value holds.
        if (reading && reading->errorReadings.test(*k))
            return errorReadingText();
        return reading && !reading->values[*k].isEmpty()
                   ? valueText(core::kChannels[*k], reading->values[*k])
                   : QStringLiteral("—");
    }
    return QString::number(countOf(m_poller.counts(station.address), column));
}

QVariant BusTableModel::data(const QModelIndex& index, int role) const {
    // The poller's list is replaced before reload() tells the views, so an index from the longer
    // list may still arrive here; the row is checked against the current size.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // The editor opens with the text the cell shows.
    case Qt::EditRole:
        return text(index.row(), index.column());
    case Qt::ForegroundRole:
        return failed(index.row(), index.column()) ? QVariant(kFailureText) : QVariant();
    case Qt::BackgroundRole:
        return failed(index.row(), index.column()) ? QVariant(kFailureFill) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == Name || index.column() == Verdict
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant BusTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (const auto k = channelOf(section))
        return channelLabel(core::kChannels[*k]);
    switch (section) {
    case Name:
        return tr("名称");
    case Address:
        return tr("地址");
    case Verdict:
        return tr("最近判定");
    case OkCount:
        return tr("正常");
    case TimeoutCount:
        return tr("超时");
    case CrcCount:
        return tr("校验错");
    case ExceptionCount:
        return tr("异常");
    case OtherCount:
        return tr("其他");
    case RttMedian:
        return tr("往返中位数");
    case RttP95:
        return tr("往返 P95");
    case LastAnswer:
        return tr("最近应答");
    default:
        return {};
    }
}

Qt::ItemFlags BusTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == Name)
        f |= Qt::ItemIsEditable;
    return f;
}

// An invalid index has column -1 and is turned away by the Name test. Surrounding spaces are
// dropped before the rename, and its result tells the view whether the edit took.
bool BusTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != Name || index.row() >= rowCount())
        return false;
    // The rename reloads the list, and with it this row.
    return m_rename(index.row(), value.toString().trimmed());
}

// The rows have already changed in the poller when this runs; the reset makes the views drop their
// indexes and selection and read everything again.
void BusTableModel::reload() {
    beginResetModel();
    endResetModel();
}

void BusTableModel::stationPolled(int address) {
    m_polled.insert(address);
    // A running timer is not started again, so polls cannot put the refresh off: polls at 0, 100
    // and 200 ms share the one due at about 250 ms. Restarting it each time would hold the table
    // still for as long as polls came faster than that.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void BusTableModel::refreshPolled() {
    const QList<commands::BusStation>& stations = m_poller.stations();
    // Starting from an empty range, one signal covers the first to the last polled row: with rows
    // 1 and 4 polled, rows 2 and 3 are read again too. An address no longer in the list matches no
    // row, and last stays -1 if none matches.
    int first = rowCount();
    int last = -1;
    for (int row = 0; row < stations.size(); ++row)
        if (m_polled.count(stations[row].address)) {
            first = std::min(first, row);
            last = row;
        }
    // Emptied even when no row matched, so addresses of removed stations do not pile up.
    m_polled.clear();
    if (last >= 0)
        emit dataChanged(index(first, 0), index(last, kColumns - 1));
}

void BusTableModel::refreshLastAnswer() {
    // An empty list has no last row to make an index of.
    if (rowCount() > 0)
        emit dataChanged(index(0, LastAnswer), index(rowCount() - 1, LastAnswer));
}

void BusTableModel::refreshAll() {
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

QByteArray BusTableModel::csv() const {
    // The fields of each row below are added in this same order; a new column has to go into both
    // places.
    QStringList header{QStringLiteral("name"), QStringLiteral("address")};
    for (const core::Channel& c : core::kChannels)
        header << QString::fromLatin1(c.key);
    header << QStringLiteral("verdict") << QStringLiteral("ok") << QStringLiteral("timeout")
           << QStringLiteral("crc") << QStringLiteral("exception") << QStringLiteral("other")
           << QStringLiteral("rtt_median_ms") << QStringLiteral("rtt_p95_ms")
           << QStringLiteral("last_answer_s");
    QByteArray out = header.join(u',').toUtf8() + "\r\n";
    for (const commands::BusStation& s : m_poller.stations()) {
        const auto reading = m_poller.lastReading(s.address);
        QStringList fields{s.name, QString::number(s.address)};
        // Stricter than the table: text() shows any value the last reading carries, while here one
        // that was not ok leaves all its value fields empty.
        for (std::size_t k = 0; k < core::kValueBoxes; ++k)
            fields << (reading && reading->ok() ? reading->values[k] : QString());
        fields << (reading ? commands::verdictWithCode(reading->verdict, reading->exceptionCode)
                           : QString());
        const core::ExchangeStats::Totals t = m_poller.counts(s.address);
        // Runs through the enum, so OkCount to OtherCount must keep the order of the header's ok,
        // timeout, crc, exception, other.
        for (int c = OkCount; c <= OtherCount; ++c)
            fields << QString::number(countOf(t, c));
        const auto since = m_poller.sinceAnsweredMs(s.address);
        fields << msField(m_poller.rttPercentile(s.address, 50))
               << msField(m_poller.rttPercentile(s.address, 95))
               << (since ? QString::number(double(*since) / 1000.0, 'f', 1) : QString());
        // Done field by field before the join, so that the commas between fields are not treated
        // as part of one.
        for (QString& f : fields)
            f = record::csvField(f);
        out += fields.join(u',').toUtf8() + "\r\n";
    }
    return out;
}

} // namespace ui
