// SPDX-License-Identifier: GPL-3.0-or-later
#include "portscommand.h"

#include "line.h"
#include "writer.h"

#include "core/channels.h"
#include "serial/portmap.h"
#include "serial/tcptransport.h"

#include <QSerialPort>

namespace cli {

// How long `ports` waits for a gateway's connection: sixteen entries must not
// take a minute.
constexpr int kPortsConnectWaitMs = 1000;

Exit PortsCommand::run(Run& run) {
    const serial::PortMap map(settingsDirectory(run.programDir));
    const QList<serial::PortEntry> entries = map.describeAll(core::kPortCount);
    for (int n = 1; n <= core::kPortCount; ++n) {
        const serial::PortEntry& e = entries[n - 1];
        PortState state{QStringLiteral("COM%1").arg(n), e.device, false, e.reason};
        if (const auto url = serial::parseLineUrl(e.device)) {
            // A gateway: it opens when its connection can be made.
            serial::TcpTransport line(*url);
            state.opens = line.open(kPortsConnectWaitMs);
            if (state.opens)
                line.close();
            else if (state.reason.isEmpty())
                state.reason = line.errorString();
        } else if (!e.device.isEmpty()) {
            QSerialPort port(e.device);
            state.opens = port.open(QIODevice::ReadWrite);
            if (state.opens)
                port.close();
            else if (state.reason.isEmpty())
                state.reason = port.errorString();
        }
        run.out.port(state);
    }
    return Exit::Ok;
}

} // namespace cli
