// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicenotify.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Turns a service state into its text and sends it on a socket opened and closed within the call.
// notifyService() keeps nothing between calls and returns silently when the address is unusable or
// no socket can be had.
const char* message(ServiceState state) {
    switch (state) {
    case ServiceState::Ready:
        return "READY=1";
    case ServiceState::Watchdog:
        return "WATCHDOG=1";
    case ServiceState::Stopping:
        return "STOPPING=1";
    }
    return "";
}

} // namespace

void notifyService(ServiceState state) {
#ifdef Q_OS_LINUX
    const QByteArray path = qgetenv("NOTIFY_SOCKET");
    sockaddr_un address{};
    // The path must be shorter than sun_path, so at least one zero byte of the cleared address
    // stays behind it.
    if (path.isEmpty() || (path[0] != '/' && path[0] != '@') ||
        static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (path[0] == '@')
        address.sun_path[0] = '\0'; // an abstract socket
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const char* text = message(state);
    // Counts just the name's own bytes, 4 for "@abc": in an abstract name, trailing zeros would be
    // part of the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                               static_cast<std::size_t>(path.size()));
    ::sendto(fd, text, std::strlen(text), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
             length);
    ::close(fd);
#else
    Q_UNUSED(state)
#endif
}

} // namespace platform
