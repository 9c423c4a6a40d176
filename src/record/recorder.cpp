// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder.h"

namespace record {

// Feeds readings to a CSV writer while its file is open and turns the outcome into signals. The
// writer's open state is the only recording flag, so start(), stop() and onReading() all go by it.
Recorder::Recorder(QObject* parent) : QObject(parent) {}

void Recorder::setRotation(Rotation rotation, qint64 maxBytes) {
    m_writer.setRotation(rotation, maxBytes);
}

bool Recorder::start(const QString& path) {
    stop();
    if (!m_writer.open(path)) {
        emit failed(m_writer.errorString());
        return false;
    }
    emit fileChanged(m_writer.fileName());
    emit rowsChanged(0);
    emit recordingChanged(true);
    return true;
}

void Recorder::stop() {
    if (!m_writer.isOpen())
        return;
    m_writer.close();
    emit recordingChanged(false);
}

void Recorder::onReading(const core::Reading& reading) {
    if (!m_writer.isOpen())
        return;
    // append() may move on to another file, so the name is taken first and compared afterwards.
    const QString before = m_writer.fileName();
    if (!m_writer.append(reading)) {
        emit recordingChanged(false);
        emit failed(m_writer.errorString());
        return;
    }
    if (m_writer.fileName() != before)
        emit fileChanged(m_writer.fileName());
    emit rowsChanged(m_writer.rows());
}

} // namespace record
