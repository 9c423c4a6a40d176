#pragma once

#include <QString>
#include <QStringList>

namespace serial {

// Maps the port number N of COMN to a device.
// - Windows: the system's COMN.
// - Elsewhere: an entry "ports/COMN" in the program's directory (usually a
//   symbolic link such as ports/COM1 -> /dev/ttyUSB0) wins; otherwise COMN is
//   the N-th serial port the system lists, USB and ACM adapters first, then
//   the other ports, each group in natural name order, so that a lone USB
//   adapter is COM1.
class PortMap {
public:
    explicit PortMap(QString programDir = {});

    // Empty when no device stands for COMN.
    QString deviceFor(int n) const;

    // System ports (device paths) in the order described above.
    static QStringList systemPorts();
    // Orders device paths as systemPorts() does; exposed for tests.
    static QStringList ordered(QStringList devices);

private:
    QString m_programDir;
};

} // namespace serial
