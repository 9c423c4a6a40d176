// SPDX-License-Identifier: GPL-3.0-or-later
// The transport linked in, for the programs that link Qt Network anyway (the
// command line, the tests).
#include "tcptransport.h"
#include "transports.h"

namespace serial {

TcpTransportFactory tcpLinked() {
    return [](const LineUrl& url, QString*) -> std::unique_ptr<Transport> {
        return std::unique_ptr<Transport>(sensortool_tcp_transport(&url));
    };
}

TransportSources linkedTransports() {
    return {tcpLinked()};
}

} // namespace serial
