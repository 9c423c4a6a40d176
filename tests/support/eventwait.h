// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QCoreApplication>
#include <QDeadlineTimer>

// Runs the event loop until `done` holds or the time is up; for the tools
// beside the tests that drive a window outside Qt Test (no QTRY there).
inline bool waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
