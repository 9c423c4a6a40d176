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
    const QByteArray line = core::trafficLogLine(e.time, e.direction, e.bytes, e.verdict,
                                                 e.exceptionCode, e.rttMs, e.dropped)
                                .toUtf8() +
                            '\n';
    QString reason;
    if (!serial::appendWhole(m_file, line, &reason)) {
        m_error = tr("通信记录写入失败 %1（%2）").arg(m_fileName, reason);
        m_failed = true;
        m_file.close();
        emit failed(m_error);
    }
}

} // namespace commands
