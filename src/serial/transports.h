// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tcpfactory.h"
#include "transport.h"

#include <memory>
#include <QLatin1StringView>
#include <span>

namespace serial {

// How a program has the transports that live in modules of their own: the
// command line links them, the window loads them at their first opening
// (tcpfactory.h), so that a run on a serial port never maps Qt Network.
struct TransportSources {
    TcpTransportFactory tcp;
};

// The window's: each from its module, looked for from programDir
// (modulePaths()) at the first opening that needs it.
TransportSources moduleTransports(const QString& programDir);
// The command line's and the tests': linked in (tcplinked.cpp, which only the
// programs that link Qt Network link).
TransportSources linkedTransports();

// One entry of the registration table: the port entries a kind of transport
// serves, and how one is made.
struct TransportKind {
    // Entries that start so, in any case ("tcp://"); empty: every entry that
    // no kind before it serves (a device path).
    QLatin1StringView prefix;
    // The transport of COMn standing for entry; nothing, with error saying
    // why, where it cannot be made.
    std::unique_ptr<Transport> (*make)(int commPort, const QString& entry,
                                       const TransportSources& sources, QString* error);
};

// The registration table, in the order the kinds are looked at.
std::span<const TransportKind> transportKinds();
// The kind that serves entry.
const TransportKind& transportKindFor(const QString& entry);
// True for an entry that a kind with a prefix serves, well formed or not: the
// port list's entry names a line by its URL, not a device.
bool namesTransportUrl(const QString& entry);
// The transport of COMn standing for entry, made by its kind.
std::unique_ptr<Transport> makeTransport(int commPort, const QString& entry,
                                         const TransportSources& sources, QString* error);

} // namespace serial
