// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

// Makes a process the test starts (a simulator, a broker, the tool) end with
// the test: on Linux the kernel sends it SIGTERM once the test process is
// gone, however it ended, a crash or SIGKILL too, so no peer is left running
// that would hold a port or wait for a hang-up that never comes. Set before
// start(); the signal comes when the thread that starts the process ends,
// so start it from the main thread.
inline void endWithTest(QProcess& p) {
#ifdef __linux__
    const pid_t test = ::getpid();
    // Runs in the child between fork and exec, where only async-signal-safe
    // calls may be made; the setting outlives the exec.
    p.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test ended before the request took hold: nothing would end the child.
        if (::getppid() != test)
            ::_exit(127);
    });
#else
    Q_UNUSED(p);
#endif
}
