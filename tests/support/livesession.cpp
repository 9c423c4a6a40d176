// SPDX-License-Identifier: GPL-3.0-or-later
#include "livesession.h"

#include "commands/handlers.h"

bool LiveSession::start(const QStringList& simArgs, QString* why) {
    if (!startSimAtCom1(dir.path(), simArgs, &sim, why))
        return false;
    comm = std::make_unique<serial::CommControl>(serial::PortMap(dir.path()));
    queue = std::make_unique<serial::LineEngine>(*comm);
    session = std::make_unique<commands::Session>(panel, queue->addClient(), messages, dir.path(),
                                                  dir.path());
    session->setLineEngine(queue.get());
    commands::installHandlers(*session);
    monitor = std::make_unique<commands::Monitor>(*queue);
    session->load();
    // load() hands back no result here, so an open port is what proves that start-up worked;
    // otherwise the control's last error becomes the reason.
    if (!comm->portOpen()) {
        *why = comm->lastError();
        return false;
    }
    return true;
}

void LiveSession::press(const std::function<void(commands::Session&)>& handler) {
    session->run([this, &handler] { handler(*session); });
}

// Users go before what they use: the monitor and the session were built on the queue, and the
// queue on comm. The sensor process goes last.
LiveSession::~LiveSession() {
    monitor.reset();
    session.reset();
    queue.reset();
    comm.reset();
    sim.reset();
}
