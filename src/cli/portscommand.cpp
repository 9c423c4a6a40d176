// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"
#include "registry.h"
#include "writer.h"

#include "core/channels.h"
#include "serial/portmap.h"
#include "serial/transports.h"

namespace cli {

// How long `ports` waits for a gateway's connection: sixteen entries must not
// take a minute.
constexpr int kPortsConnectWaitMs = 1000;

namespace {

// ports: COM1..COM16, the device each stands for and whether it opens.
class PortsCommand final : public Command {
public:
    bool usesLine() const override { return false; }

    core::Task<Exit> run(Run& run) override {
        const serial::PortMap map(settingsDirectory(run.programDir));
        const QList<serial::PortEntry> entries = map.describeAll(core::kPortCount);
        for (int n = 1; n <= core::kPortCount; ++n) {
            const serial::PortEntry& e = entries[n - 1];
            PortState state{QStringLiteral("COM%1").arg(n), e.device, false, e.reason};
            if (!e.device.isEmpty()) {
                // Opened by the transport its entry chooses: a gateway opens
                // when its connection can be made.
                QString why;
                const std::unique_ptr<serial::Transport> line =
                    serial::makeTransport(n, e.device, serial::linkedTransports(), &why);
                state.opens = line && line->open(kPortsConnectWaitMs);
                if (state.opens)
                    line->close();
                else if (state.reason.isEmpty())
                    state.reason = line ? line->systemError() : why;
            }
            run.out.write(state);
        }
        co_return Exit::Ok;
    }
};

} // namespace

extern const CommandEntry kPortsCommand{
    u"ports",
    QT_TRANSLATE_NOOP("cli",
                      R"(  ports                           COM1..COM16: device and whether it opens
      sensortool-cli ports
)"),
    makeCommand<PortsCommand>};

} // namespace cli
