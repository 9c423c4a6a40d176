// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// What a run under systemd (Type=notify) tells its service manager.
enum class ServiceState {
    Ready,    // READY=1: the line and the outputs are open, polling starts
    Watchdog, // WATCHDOG=1: a round (or a listening slice) has ended
    Stopping, // STOPPING=1: the run is ending
};

// Sends the state as one datagram to the socket NOTIFY_SOCKET names (a path,
// or an abstract name starting with "@"), the way sd_notify() does, without
// linking libsystemd. Without NOTIFY_SOCKET, or elsewhere than on Linux, it
// does nothing; a failed send is ignored: the watchdog then tells.
void notifyService(ServiceState state);

} // namespace platform
