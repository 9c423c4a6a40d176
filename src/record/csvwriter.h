// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringView>

namespace record {

// When a recording moves on to a new file (same header): never, once the
// file would grow past a size, or when a reading falls on a new local day.
enum class Rotation { None, BySize, ByDay };

// The header row: time,address,CHANNELS,verdict,rtt_ms,registers
// (CHANNELS: the keys of core::kChannels, illuminance,temperature,humidity,wind)
QByteArray csvHeader();

// One reading as a CSV row, CR LF included: the ISO 8601 local time with
// milliseconds and offset, the station, the channels' values as the value boxes
// show them (empty for a failed poll), the verdict word, the round trip with
// one decimal (empty without one), the raw registers as decimal numbers
// separated by blanks.
QByteArray csvRow(const core::Reading& reading);

// A field quoted as RFC 4180 asks: in double quotes, with inner quotes
// doubled, when it holds a comma, a quote, CR or LF; otherwise as it is.
QString csvField(QStringView text);

// sensortool-YYYYMMDD-HHMMSS.csv in the user's documents folder.
QString defaultRecordingPath(const QDateTime& now);

// Writes readings to a CSV file, one write(2) per row through an unbuffered
// file, so a crash loses at most the row being written. Shared by the
// window's recording and the command-line tool's poll --csv.
class CsvWriter {
public:
    CsvWriter() = default;
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Takes effect from the next open(). maxBytes bounds each file under
    // Rotation::BySize (a file always takes at least one row).
    void setRotation(Rotation rotation, qint64 maxBytes = 0);

    // Creates (or empties) the file and writes the header row. Only a regular
    // file or a new one is taken: a FIFO, a device or a folder is refused
    // with the reason, never opened blocking.
    bool open(const QString& path);
    // Writes one row, first moving to the next file if rotation asks for it.
    // A row is written whole or not at all. On failure the file is closed,
    // hasFailed() turns true and every later append fails too; the rows already
    // written stay.
    bool append(const core::Reading& reading);
    void close();

    bool isOpen() const { return m_file.isOpen(); }
    // An open() or a write failed since the last open(); errorString() says why.
    bool hasFailed() const { return m_failed; }
    int rows() const { return m_rows; } // data rows since open(), over all files
    QString fileName() const;           // the file being written (after rotation, the newest)
    QString errorString() const { return m_error; }

private:
    bool openFile(const QString& path);
    bool writeAll(const QByteArray& bytes);
    QString nextFileName(const QDate& day);
    bool needsNewFile(const core::Reading& reading, qsizetype rowBytes) const;

    QFile m_file;
    QString m_fileName; // the file being written
    QString m_basePath;
    QString m_error;
    Rotation m_rotation = Rotation::None;
    qint64 m_maxBytes = 0;
    bool m_failed = false;
    qint64 m_fileBytes = 0;
    int m_fileRows = 0;
    int m_rows = 0;
    int m_sizeIndex = 0;
    QDate m_day;
};

} // namespace record
