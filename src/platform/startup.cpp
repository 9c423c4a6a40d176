// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/startup.h"

#include <QByteArray>
#include <QtGlobal>
#include <QTimer>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

// Fills in TZ for the process when it is unset, and has a repeating timer trim the glibc heap.
void prepareEnvironment() {
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
}

void trimHeapWhileRunning(QObject* owner) {
#ifdef __GLIBC__
    constexpr int kFirstTrimMs = 1000;
    constexpr int kTrimMs = 10'000;
    auto* timer = new QTimer(owner);
    timer->setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        malloc_trim(0);
        // Changing the interval of a running timer restarts it, so the wait is 10 s from the first
        // trim on.
        timer->setInterval(kTrimMs);
    });
    timer->start(kFirstTrimMs);
#else
    Q_UNUSED(owner);
#endif
}

} // namespace platform
