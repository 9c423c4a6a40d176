// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/consolepanel.h"
#include "commands/monitor.h"
#include "commands/session.h"
#include "recordingmessages.h"
#include "serial/commcontrol.h"
#include "serial/lineengine.h"
#include "simprocess.h"

#include <functional>
#include <memory>
#include <QTemporaryDir>

// The session without a window: a console panel, the QSerialPort control,
// its exchange engine (whose home client the session is) and a traffic
// monitor, talking to sensorsim linked as ports/COM1 in a program directory
// of its own, with comm.set "1,9600".
struct LiveSession {
    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<serial::CommControl> comm;
    std::unique_ptr<serial::LineEngine> queue;
    RecordingMessages messages;
    commands::ConsolePanel panel;
    std::unique_ptr<commands::Session> session;
    std::unique_ptr<commands::Monitor> monitor;

    // Starts the sensor and runs start-up; false (with a reason) if either fails.
    bool start(const QStringList& simArgs, QString* why);
    // Runs a handler as a button press would.
    void press(const std::function<void(commands::Session&)>& handler);
    ~LiveSession();
};
