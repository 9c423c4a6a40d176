#pragma once

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace serial {

// What one entry COMN of the port list stands for.
struct PortEntry {
    // The device path to open; empty when no device stands for COMN.
    QString device;
    // Why COMN cannot open, when that is known without trying: no device
    // stands for it, or its ports/ entry points at a device that is missing.
    // Empty otherwise.
    QString reason;

    friend bool operator==(const PortEntry&, const PortEntry&) = default;
};

// What a COM number stands for when no ports/ entry says otherwise.
enum class PortNaming {
    // The N-th serial port the system lists (Linux and other POSIX systems).
    Listed,
    // The system's own COMN (Windows, whose ports carry COM numbers).
    System,
};

#ifdef Q_OS_WIN
inline constexpr PortNaming kNativePortNaming = PortNaming::System;
#else
inline constexpr PortNaming kNativePortNaming = PortNaming::Listed;
#endif

// The highest COM number Windows hands out (its port database arbitrates
// COM1 to COM4096); the command line takes any of them there.
inline constexpr int kHighestSystemComNumber = 4096;

// Maps the port number N of COMN to a device.
// - With a folder "ports" in the program's directory: the entry "ports/COMN"
//   is the device. On Linux it is usually a symbolic link such as
//   ports/COM1 -> /dev/ttyUSB0, and stands for that device even when its
//   target is missing; on Windows it is a text file whose first line names
//   the device (COM34). A COM number without an entry stands for no device,
//   so that a write meant for a device the operator named never reaches
//   another one. A "ports" that is there in any other form (a plain file, a
//   dangling link, a link loop, a folder that cannot be read) stands for no
//   device at all, rather than for the system's ports: a stick that is not
//   mounted must not send COM1 elsewhere. An entry that is a regular file
//   whose first line is
//   tcp://HOST:PORT or rtu+tcp://HOST:PORT stands for that line over TCP (a
//   gateway or a serial device server): the URL is the entry's device.
// - Without that folder, on Windows: the system's COMN.
// - Without that folder, elsewhere: COMN is the N-th serial port the system
//   lists, USB and ACM adapters first, then the other ports, each group in
//   natural name order, so that a lone USB adapter is COM1.
class PortMap {
public:
    using Lister = std::function<QStringList()>;

    // `systemLister` lists the system's serial ports in the order above; tests
    // pass their own to count and fix the enumerations, and choose the naming.
    explicit PortMap(QString programDir = {}, Lister systemLister = &PortMap::systemPorts,
                     PortNaming naming = kNativePortNaming);

    // The map of a port named by its device path or URL: COM1 stands for
    // entry on every system, no other number for anything.
    static PortMap single(QString entry);

    // Empty when no device stands for COMN; `reason` receives the entry's
    // reason (see PortEntry).
    QString deviceFor(int n, QString* reason = nullptr) const;
    // COM1..COM`count` as deviceFor() describes them, enumerating the system's
    // ports at most once.
    QList<PortEntry> describeAll(int count) const;

    // Why "ports" in the program's directory stands for no device: it is
    // there but is no folder that can be read. Nothing when it is one, or
    // when nothing named "ports" is there.
    std::optional<QString> brokenFolder() const;

    // System ports (device paths) in the order described above.
    static QStringList systemPorts();
    // Orders device paths as systemPorts() does; exposed for tests.
    static QStringList ordered(QStringList devices);

private:
    // `system` is filled by the lister on first use and reused after that.
    PortEntry describe(int n, std::optional<QStringList>& system) const;

    QString m_programDir;
    Lister m_systemLister;
    PortNaming m_naming = kNativePortNaming;
    std::optional<QString> m_single;
};

} // namespace serial
