// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficlogfile.h"

namespace commands {

bool TrafficLogFile::open(const QString& path) {
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = tr("无法写入通信记录文件 %1（%2）").arg(path, m_file.errorString());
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
    const QByteArray line =
        core::trafficLogLine(e.time, e.direction, e.bytes, e.verdict, e.exceptionCode, e.rttMs)
            .toUtf8() +
        '\n';
    if (m_file.write(line) != line.size()) {
        m_error = tr("通信记录写入失败 %1（%2）").arg(m_file.fileName(), m_file.errorString());
        m_file.close();
        emit failed(m_error);
    }
}

} // namespace commands
