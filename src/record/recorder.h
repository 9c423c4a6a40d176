// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "csvwriter.h"

#include <QObject>

namespace record {

// The recording ("数据记录"): a CsvWriter fed with the session's readings
// between start() and stop(). A write failure ends the recording and is
// reported by failed(); polling is none of its business and goes on.
class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(QObject* parent = nullptr);

    void setRotation(Rotation rotation, qint64 maxBytes = 0);

    // Opens the file and writes the header. On failure returns false and
    // emits failed() with the reason.
    bool start(const QString& path);
    void stop();

    bool isRecording() const { return m_writer.isOpen(); }
    int rows() const { return m_writer.rows(); }
    QString fileName() const { return m_writer.fileName(); }
    QString errorString() const { return m_writer.errorString(); }

public slots:
    void onReading(const core::Reading& reading);

signals:
    void rowsChanged(int rows);
    void fileChanged(const QString& fileName); // at start and at each rotation
    void failed(const QString& reason);        // the recording has stopped
    void recordingChanged(bool recording);

private:
    CsvWriter m_writer;
};

} // namespace record
