// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor.h"
#include "serial/serialcontrol.h"

#include <QFile>
#include <QObject>

namespace commands {

// The traffic log: one line per frame the monitor reports, appended as it
// happens and handed to the system at once (no buffering), so a crash loses
// nothing already seen. UTF-8, tab-separated, the format of trafficLogLine.
// Each line is written whole or not at all: a line the disk cannot take is
// cut off again, and the log stops with the reason.
class TrafficLogFile : public QObject {
    Q_OBJECT
public:
    explicit TrafficLogFile(QObject* parent = nullptr) : QObject(parent) {}

    // Opens (or creates) the file for appending; false with errorString() set
    // when it cannot be written. Only a regular file or a new one is taken: a
    // FIFO, a device or a folder is refused, never opened blocking.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }
    // The last open() or a write since failed; errorString() says why.
    bool hasFailed() const { return m_failed; }

    // Follows a monitor's traffic until closed.
    void follow(Monitor& monitor);
    void write(const TrafficEvent& e);
    // Follows the line's losses and returns: a line "TIME\t--\t\tline lost:
    // REASON\t" at each loss and "TIME\t--\t\tline back after N s\t" at
    // each return, among the frames.
    void followLine(serial::SerialControl& line);
    void note(const QString& text);

signals:
    // A write failed (disk full, file gone): the log is closed, with the reason.
    void failed(const QString& reason);

private:
    void append(const QByteArray& line);

    QFile m_file;
    QString m_fileName;
    QString m_error;
    bool m_failed = false;
};

} // namespace commands
