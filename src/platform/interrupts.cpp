// SPDX-License-Identifier: GPL-3.0-or-later
#include "interrupts.h"

#include <csignal>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#else
#include <QMetaObject>
#include <windows.h>
#endif

namespace platform {

namespace {

// Carries SIGINT and SIGTERM, or a Windows console event, from the handler to the event loop as
// interrupted(). The flag is set first, so signalled() answers even while the loop is not running.
// On Unix a byte then goes through g_pipe to onReadable(); elsewhere a queued call does the
// crossing.
volatile std::sig_atomic_t g_signalled = 0;

#ifdef Q_OS_UNIX
int g_pipe[2] = {-1, -1};

void onSignal(int) {
    g_signalled = 1;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1);
}
#else
Interrupts* g_instance = nullptr;

BOOL WINAPI onConsoleEvent(DWORD) {
    g_signalled = 1;
    if (g_instance)
        QMetaObject::invokeMethod(g_instance, "interrupted", Qt::QueuedConnection);
    return TRUE;
}
#endif

} // namespace

Interrupts::Interrupts(QObject* parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    if (::pipe(g_pipe) != 0)
        return;
    // A blocking read end would hang the draining loop in onReadable() once the pipe is empty; a
    // blocking write end would stall the signal handler on a full pipe.
    for (int fd : g_pipe)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Interrupts::onReadable);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
#else
    g_instance = this;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

Interrupts::~Interrupts() {
#ifdef Q_OS_UNIX
    // Default handling comes back before the pipe closes, so that a signal arriving meanwhile does
    // not start onSignal() on closed descriptors.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
#else
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    g_instance = nullptr;
#endif
}

bool Interrupts::signalled() {
    return g_signalled != 0;
}

void Interrupts::onReadable() {
#ifdef Q_OS_UNIX
    char buf[16];
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
#endif
    emit interrupted();
}

} // namespace platform
