// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor.h"

#include <QFile>
#include <QObject>

namespace commands {

// The traffic log: one line per frame the monitor reports, appended as it
// happens and handed to the system at once (no buffering), so a crash loses
// nothing already seen. UTF-8, tab-separated, the format of trafficLogLine.
class TrafficLogFile : public QObject {
    Q_OBJECT
public:
    explicit TrafficLogFile(QObject* parent = nullptr) : QObject(parent) {}

    // Opens (or creates) the file for appending; false with errorString() set
    // when it cannot be written.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }
    QString errorString() const { return m_error; }

    // Follows a monitor's traffic until closed.
    void follow(Monitor& monitor);
    void write(const TrafficEvent& e);

signals:
    // A write failed (disk full, file gone): the log is closed, with the reason.
    void failed(const QString& reason);

private:
    QFile m_file;
    QString m_error;
};

} // namespace commands
