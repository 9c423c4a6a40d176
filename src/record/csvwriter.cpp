// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvwriter.h"

#include "serial/outputfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace record {

// Formats readings as CSV rows and writes them to one file at a time. open() resets the counters
// and starts the first file; append() builds the row, asks needsNewFile() whether it still belongs
// in the current file, has openFile() start the next one if not, and hands the row to writeAll().
// m_fileBytes, m_fileRows and m_day describe the current file and steer rotation, while m_rows and
// m_sizeIndex run on across files.
QByteArray csvHeader() {
    QByteArray header("time,address");
    for (const core::Channel& c : core::kChannels)
        header += QByteArray(",") + c.key;
    header += ",verdict,rtt_ms,registers\r\n";
    return header;
}

QString csvField(QStringView text) {
    const bool needsQuotes =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!needsQuotes)
        return text.toString();
    QString quoted = text.toString();
    // Inner quotes are doubled before the outer pair goes on, so that the outer pair stays single:
    // a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray csvRow(const core::Reading& reading) {
    QStringList fields;
    fields.reserve(9);
    fields << core::isoTime(reading.time) << QString::number(reading.address);
    // A failed poll still adds an empty field per value, so the columns after them do not shift.
    for (const QString& value : reading.values)
        fields << (reading.ok() ? value : QString());
    fields << core::verdictWord(reading.verdict);
    fields << (reading.rttMs ? QString::number(*reading.rttMs, 'f', 1) : QString());
    QStringList registers;
    registers.reserve(reading.registers.size());
    for (std::uint16_t r : reading.registers)
        registers << QString::number(r);
    fields << registers.join(u' ');
    for (QString& f : fields)
        f = csvField(f);
    return fields.join(u',').toUtf8() + "\r\n";
}

QString defaultRecordingPath(const QDateTime& now) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(dir).filePath(
        QStringLiteral("sensortool-%1.csv").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

void CsvWriter::setRotation(Rotation rotation, qint64 maxBytes) {
    m_rotation = rotation;
    m_maxBytes = maxBytes;
}

bool CsvWriter::open(const QString& path) {
    close();
    m_basePath = path;
    m_error.clear();
    m_failed = false;
    m_rows = 0;
    m_sizeIndex = 0;
    return openFile(path);
}

bool CsvWriter::openFile(const QString& path) {
    m_fileName = path;
    m_fileBytes = 0;
    m_fileRows = 0;
    m_day = QDate();
    // Unbuffered: every write() below is one write(2), nothing is held back
    // in a user-space buffer.
    QString reason;
    if (!serial::openOutputFile(m_file, path, serial::OutputMode::Truncate, &reason)) {
        m_error = QCoreApplication::translate("record", "无法打开 %1：%2").arg(path, reason);
        m_failed = true;
        return false;
    }
    // The header counts towards m_fileBytes but not m_fileRows: it uses up part of maxBytes, yet
    // the file still counts as empty.
    return writeAll(csvHeader());
}

bool CsvWriter::writeAll(const QByteArray& bytes) {
    // A row is written whole or not at all; the rows before it are kept.
    QString reason;
    if (!serial::appendWhole(m_file, bytes, &reason)) {
        m_error = QCoreApplication::translate("record", "无法写入 %1：%2").arg(m_fileName, reason);
        m_failed = true;
        // Closing is what makes append() refuse later rows; m_error stays set, so they keep
        // reporting this reason.
        m_file.close();
        return false;
    }
    m_fileBytes += bytes.size();
    return true;
}

bool CsvWriter::needsNewFile(const core::Reading& reading, qsizetype rowBytes) const {
    // Without this, a row longer than maxBytes would start one header-only file after another.
    // Under ByDay, m_day is not set yet either.
    if (m_fileRows == 0)
        return false;
    switch (m_rotation) {
    case Rotation::None:
        return false;
    case Rotation::BySize:
        // With maxBytes at 1000 and 950 bytes written, a 50-byte row still fits and a 51-byte row
        // moves on.
        return m_fileBytes + rowBytes > m_maxBytes;
    case Rotation::ByDay:
        return reading.time.date() != m_day;
    }
    return false;
}

QString CsvWriter::nextFileName(const QDate& day) {
    const QFileInfo base(m_basePath);
    // Only the last suffix is split off: /data/run.a.csv gives /data/run.a and .csv, so the first
    // file by size is /data/run.a-1.csv.
    const QString stem = base.path() + u'/' + base.completeBaseName();
    const QString suffix = base.suffix().isEmpty() ? QString() : u'.' + base.suffix();
    if (m_rotation == Rotation::ByDay) {
        const QString dated = stem + u'-' + day.toString(QStringLiteral("yyyyMMdd"));
        QString name = dated + suffix;
        // A day seen before (the clock was set back) gets a fresh file too.
        for (int n = 1; QFileInfo::exists(name); ++n)
            name = dated + u'-' + QString::number(n) + suffix;
        return name;
    }
    // Files left by an earlier recording under the same name stay untouched.
    QString name;
    do {
        // The index is kept between files, so the search goes on after the last number used.
        ++m_sizeIndex;
        name = stem + u'-' + QString::number(m_sizeIndex) + suffix;
    } while (QFileInfo::exists(name));
    return name;
}

bool CsvWriter::append(const core::Reading& reading) {
    if (!m_file.isOpen()) {
        if (m_error.isEmpty())
            m_error = QCoreApplication::translate("record", "没有打开的记录文件");
        return false;
    }
    const QByteArray row = csvRow(reading);
    if (needsNewFile(reading, row.size())) {
        m_file.close();
        if (!openFile(nextFileName(reading.time.date())))
            return false;
    }
    if (!writeAll(row))
        return false;
    // The file's day is that of its first written row, not of the moment it was opened.
    if (m_fileRows == 0)
        m_day = reading.time.date();
    ++m_fileRows;
    ++m_rows;
    return true;
}

void CsvWriter::close() {
    m_file.close();
}

QString CsvWriter::fileName() const {
    return m_fileName;
}

} // namespace record
