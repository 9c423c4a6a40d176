/*
 * Turns a COM number into the device path or URL to open, or into the reason why there is none.
 * Single lookups and whole lists go through one routine, which tries a fixed single entry, then
 * the ports folder, then the system's own COM names or its list of ports. A ports folder that
 * exists settles the answer, even when it lacks the number or cannot be read. The system's list is
 * fetched only when the search gets that far, and is shared within one call but not between calls.
 */
#include "portmap.h"

#include "lineurl.h"
#include "settingsfile.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace serial {

namespace {

// The lower group sorts first.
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
    // At most 15 digits are used, which fit a long long, so the conversion cannot overflow. A name
    // without a number gets -1 and sorts before the same name with 0.
    const QString digits = name.mid(i).left(15);
    return {name.left(i), digits.isEmpty() ? -1 : digits.toLongLong()};
}

// The first line of a regular file of ports/, trimmed, or nothing; read
// without blocking, whatever sits at the path (a FIFO, a device).
std::optional<QString> firstLineOf(const QFileInfo& info) {
    const std::optional<QByteArray> start = readRegularFile(info.filePath(), 1024);
    if (!start)
        return std::nullopt;
    // Without a line break the whole text read is the line; trimming also drops the carriage
    // return of a Windows line end.
    const qsizetype end = start->indexOf('\n');
    return QString::fromUtf8(end < 0 ? *start : start->left(end)).trimmed();
}

} // namespace

PortMap::PortMap(QString programDir, Lister systemLister, PortNaming naming)
    : m_programDir(std::move(programDir)), m_systemLister(std::move(systemLister)),
      m_naming(naming) {}

// The fixed entry is answered before folder or system is looked at, so no lister is needed.
PortMap PortMap::single(QString entry) {
    PortMap map;
    map.m_systemLister = nullptr;
    map.m_single = std::move(entry);
    return map;
}

QString PortMap::deviceFor(int n, QString* reason) const {
    // Starts empty on each call, so a newly plugged adapter is seen by the next one.
    std::optional<QStringList> system;
    PortEntry entry = describe(n, system);
    if (reason)
        *reason = std::move(entry.reason);
    return entry.device;
}

QList<PortEntry> PortMap::describeAll(int count) const {
    std::optional<QStringList> system;
    QList<PortEntry> entries;
    // A negative count gives an empty list.
    entries.reserve(std::max(0, count));
    for (int n = 1; n <= count; ++n)
        entries << describe(n, system);
    return entries;
}

PortEntry PortMap::describe(int n, std::optional<QStringList>& system) const {
    const QString noDevice =
        QCoreApplication::translate("serial", "COM%1 没有对应的串口设备").arg(n);
    if (n <= 0)
        return {{}, noDevice};
    if (m_single)
        return n == 1 ? PortEntry{*m_single, {}} : PortEntry{{}, noDevice};
    if (!m_programDir.isEmpty()) {
        const QDir dir(m_programDir);
        // Must come before the folder test below: an unreadable folder is still a folder, and its
        // entries would only seem to be missing.
        if (const std::optional<QString> broken = brokenFolder())
            return {{},
                    QCoreApplication::translate("serial", "COM%1 不打开：%2").arg(n).arg(*broken)};
        if (QFileInfo(dir.filePath(QStringLiteral("ports"))).isDir()) {
            const QString name = QStringLiteral("ports/COM%1").arg(n);
            const QFileInfo info(dir.filePath(name));
            const std::optional<QString> line = firstLineOf(info);
            // A URL stands for a gateway; where COM names are the system's, any
            // other name on the line is the device (COM34, \\.\COM34).
            if (line &&
                (looksLikeLineUrl(*line) || (m_naming == PortNaming::System && !line->isEmpty())))
                return {*line, {}};
            // The path of the entry itself is returned, not the link's target, so ports/COM1 is
            // what gets opened.
            if (info.exists())
                return {info.filePath(), {}};
            if (info.isSymLink()) // dangling: it still names the device the operator meant
                return {info.filePath(),
                        QCoreApplication::translate("serial", "COM%1 (%2 -> %3): 设备不存在")
                            .arg(n)
                            .arg(name, info.symLinkTarget())};
            return {{},
                    QCoreApplication::translate("serial", "%1 (ports/ 文件夹中没有此项)")
                        .arg(noDevice)};
        }
    }
    if (m_naming == PortNaming::System)
        return {QStringLiteral("COM%1").arg(n), {}};
    // An empty list counts as fetched too, so a system without ports is not asked again for each
    // number.
    if (!system)
        system = m_systemLister ? m_systemLister() : QStringList();
    // COM1 is at index 0; with two ports listed, COM2 takes index 1 and COM3 has no device.
    if (n <= system->size())
        return {system->at(n - 1), {}};
    return {{}, noDevice};
}

std::optional<QString> PortMap::brokenFolder() const {
    if (m_single || m_programDir.isEmpty())
        return std::nullopt;
    const QFileInfo info(QDir(m_programDir).filePath(QStringLiteral("ports")));
    // A dangling link or a link loop does not exist, yet it is there: an
    // unmounted stick's ports/ must not hand COM1 to the system's first port.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    // Looking up entries in a folder needs the execute permission on Unix, besides the one to
    // read.
    if (info.isDir() && info.isReadable() && info.isExecutable())
        return std::nullopt;
    QString what;
    if (info.isSymLink() && !info.exists())
        what = QCoreApplication::translate("serial", "链接 -> %1，目标不存在或成环")
                   .arg(info.symLinkTarget());
    else if (info.isDir())
        what = QCoreApplication::translate("serial", "无法读取");
    else if (info.isFile())
        what = QCoreApplication::translate("serial", "普通文件");
    else
        what = QCoreApplication::translate("serial", "特殊文件");
    return QCoreApplication::translate("serial", "%1 不是可读的文件夹（%2）")
        .arg(QDir::toNativeSeparators(info.filePath()), what);
}

QStringList PortMap::systemPorts() {
    QStringList devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    return ordered(devices);
}

// Sorts by group, then name, then number: ttyS0, ttyUSB10, ttyUSB2 become ttyUSB2, ttyUSB10,
// ttyS0. Devices with equal keys keep the order they came in.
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
