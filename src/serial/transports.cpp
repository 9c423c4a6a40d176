// SPDX-License-Identifier: GPL-3.0-or-later
#include "transports.h"

#include "serialporttransport.h"

namespace serial {

namespace {

// The URLs of a line over TCP: the transport from sources.tcp, or why there
// is none (the URL malformed, the program without the transport, its module
// missing).
std::unique_ptr<Transport> makeTcpTransport(int, const QString& entry,
                                            const TransportSources& sources, QString* error) {
    const std::optional<LineUrl> url = parseLineUrl(entry);
    if (!url) {
        *error = QStringLiteral("'%1' is no tcp://HOST:PORT or rtu+tcp://HOST:PORT").arg(entry);
        return nullptr;
    }
    if (!sources.tcp) {
        *error = QStringLiteral("this program has no TCP transport");
        return nullptr;
    }
    return sources.tcp(*url, error);
}

// Any entry no other kind serves is a device path.
std::unique_ptr<Transport> makeSerialPortTransport(int commPort, const QString& entry,
                                                   const TransportSources&, QString*) {
    return std::make_unique<SerialPortTransport>(commPort, entry);
}

// Adding a transport: its own files, and its entry here.
constexpr TransportKind kKinds[] = {
    // RTU over TCP and Modbus TCP (tcptransport.*, through tcpfactory.h).
    {kRtuOverTcpPrefix, &makeTcpTransport},
    {kModbusTcpPrefix, &makeTcpTransport},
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
