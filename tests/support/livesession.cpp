// SPDX-License-Identifier: GPL-3.0-or-later
#include "livesession.h"

#include "commands/handlers.h"

bool LiveSession::start(const QStringList& simArgs, QString* why) {
    if (!startSimAtCom1(dir.path(), simArgs, &sim, why))
        return false;
    comm = std::make_unique<serial::CommControl>(serial::PortMap(dir.path()));
    session = std::make_unique<commands::Session>(panel, *comm, messages, dir.path(), dir.path());
    commands::installHandlers(*session);
    monitor = std::make_unique<commands::Monitor>(*session);
    session->load();
    if (!comm->portOpen()) {
        *why = comm->lastError();
        return false;
    }
    return true;
}

void LiveSession::press(const std::function<void(commands::Session&)>& handler) {
    session->run([this, &handler] { handler(*session); });
}

LiveSession::~LiveSession() {
    monitor.reset();
    session.reset();
    comm.reset();
    sim.reset();
}
