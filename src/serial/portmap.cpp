#include "portmap.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace serial {

namespace {

int group(const QString& device) {
    const QString name = QFileInfo(device).fileName();
    return (name.startsWith(u"ttyUSB") || name.startsWith(u"ttyACM")) ? 0 : 1;
}

// Splits "ttyUSB10" into ("ttyUSB", 10) so that ttyUSB2 sorts before ttyUSB10.
std::pair<QString, long long> naturalKey(const QString& device) {
    const QString name = QFileInfo(device).fileName();
    qsizetype i = name.size();
    while (i > 0 && name[i - 1].isDigit())
        --i;
    const QString digits = name.mid(i).left(15);
    return {name.left(i), digits.isEmpty() ? -1 : digits.toLongLong()};
}

} // namespace

PortMap::PortMap(QString programDir) : m_programDir(std::move(programDir)) {}

QString PortMap::deviceFor(int n) const {
    if (n <= 0)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    if (!m_programDir.isEmpty()) {
        const QString entry = QDir(m_programDir).filePath(QStringLiteral("ports/COM%1").arg(n));
        const QFileInfo info(entry);
        if (info.exists() || info.isSymLink())
            return entry;
    }
    const QStringList ports = systemPorts();
    return n <= ports.size() ? ports[n - 1] : QString();
#endif
}

QStringList PortMap::systemPorts() {
    QStringList devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    return ordered(devices);
}

QStringList PortMap::ordered(QStringList devices) {
    std::stable_sort(devices.begin(), devices.end(), [](const QString& a, const QString& b) {
        const int ga = group(a), gb = group(b);
        if (ga != gb)
            return ga < gb;
        return naturalKey(a) < naturalKey(b);
    });
    return devices;
}

} // namespace serial
