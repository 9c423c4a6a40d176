// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficlogfile.h"

#include "serial/outputfile.h"

namespace commands {

bool TrafficLogFile::open(const QString& path) {
    close();
    m_failed = false;
    m_fileName = path;
    QString reason;
    if (!serial::openOutputFile(m_file, path, serial::OutputMode::Append, &reason)) {
        m_error = tr("无法写入通信记录文件 %1（%2）").arg(path, reason);
        m_failed = true;
        return false;
    }
    m_error.clear();
    return true;
}

void TrafficLogFile::close() {
    if (m_file.isOpen())
        m_file.close();
}

void TrafficLogFile::follow(Monitor& monitor) {
    connect(&monitor, &Monitor::traffic, this, &TrafficLogFile::write);
}

void TrafficLogFile::write(const TrafficEvent& e) {
    if (!m_file.isOpen())
        return;
    append(core::trafficLogLine(e.time, e.direction, e.bytes, e.verdict, e.exceptionCode, e.rttMs,
                                e.dropped)
               .toUtf8() +
           '\n');
}

void TrafficLogFile::followLine(serial::SerialControl& line) {
    connect(&line, &serial::SerialControl::lineLost, this,
            [this](const QString& reason) { note(QStringLiteral("line lost: ") + reason); });
    connect(&line, &serial::SerialControl::lineBack, this, [this](qint64 awayMs) {
        note(QStringLiteral("line back after %1 s").arg(double(awayMs) / 1000, 0, 'f', 1));
    });
}

void TrafficLogFile::note(const QString& text) {
    if (!m_file.isOpen())
        return;
    // A row with no frame: no direction, no bytes, the note where the
    // verdict goes. Tabs and line ends of a reason would break the row.
    QString flat = text;
    flat.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    append(core::isoTime(QDateTime::currentDateTime()).toUtf8() + "\t--\t\t" + flat.toUtf8() +
           "\t\n");
}

void TrafficLogFile::append(const QByteArray& line) {
    QString reason;
    if (!serial::appendWhole(m_file, line, &reason)) {
        m_error = tr("通信记录写入失败 %1（%2）").arg(m_fileName, reason);
        m_failed = true;
        m_file.close();
        emit failed(m_error);
    }
}

} // namespace commands
