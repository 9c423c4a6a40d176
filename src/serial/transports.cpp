// SPDX-License-Identifier: GPL-3.0-or-later
#include "transports.h"

#include "serialporttransport.h"

namespace serial {

namespace {

// Adding a transport: its own files, and its entry here.
constexpr TransportKind kKinds[] = {
    // RTU over TCP and Modbus TCP (tcptransport.*, through tcpfactory.h).
    {QLatin1StringView("rtu+tcp://"), &makeTcpTransport},
    {QLatin1StringView("tcp://"), &makeTcpTransport},
    // A serial device or a pty (serialporttransport.*); last, it serves the rest.
    {QLatin1StringView(), &makeSerialPortTransport},
};

} // namespace

TransportSources moduleTransports(const QString& programDir) {
    return {tcpModule(tcpModulePaths(programDir))};
}

std::span<const TransportKind> transportKinds() {
    return kKinds;
}

const TransportKind& transportKindFor(const QString& entry) {
    for (const TransportKind& kind : kKinds)
        if (kind.prefix.isEmpty() || entry.startsWith(kind.prefix, Qt::CaseInsensitive))
            return kind;
    return kKinds[std::size(kKinds) - 1];
}

bool namesTransportUrl(const QString& entry) {
    return !transportKindFor(entry).prefix.isEmpty();
}

std::unique_ptr<Transport> makeTransport(int commPort, const QString& entry,
                                         const TransportSources& sources, QString* error) {
    return transportKindFor(entry).make(commPort, entry, sources, error);
}

} // namespace serial
