// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/messages.h"
#include "serial/commcontrol.h"
#include "ui/frmmain.h"

#include <cstdio>
#include <memory>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Counts the message boxes instead of showing them; a question is answered No.
class SilentMessages : public commands::MessageBoxes {
public:
    void show(const QString&, const QString&, commands::MessageIcon) override { ++count; }
    commands::Answer ask(const QString&, const QString&) override {
        ++count;
        return commands::Answer::No;
    }
    int count = 0;
};

// The real window, shown, on the QSerialPort control, talking to sensorsim
// linked as ports/COM1 in a folder of its own, with comm.set at its rate.
struct SimWindow {
    QTemporaryDir dir;
    QProcess sim;
    std::unique_ptr<serial::CommControl> comm;
    SilentMessages messages;
    std::unique_ptr<ui::FrmMain> window;

    // Starts sensorsim at `baud` with `simArgs` besides, then the window;
    // false, having said why on standard error under `name`, when either
    // fails.
    bool start(const char* name, int baud, const QStringList& simArgs) {
        QDir(dir.path()).mkpath(QStringLiteral("ports"));
        sim.start(QStringLiteral(SENSORSIM_PATH), QStringList{"--link", dir.filePath("ports/COM1"),
                                                              "--baud", QString::number(baud)} +
                                                      simArgs);
        if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
            std::fprintf(stderr, "%s: sensorsim did not start\n", name);
            return false;
        }
        QFile settings(dir.filePath("comm.set"));
        settings.open(QIODevice::WriteOnly);
        settings.write("1," + QByteArray::number(baud) + "\r\n");
        settings.close();
        comm = std::make_unique<serial::CommControl>(serial::PortMap(dir.path()));
        window = std::make_unique<ui::FrmMain>(*comm, messages, dir.path(), dir.path());
        window->load();
        window->show();
        if (!comm->portOpen()) {
            std::fprintf(stderr, "%s: the port did not open: %s\n", name,
                         qPrintable(comm->lastError()));
            return false;
        }
        return true;
    }

    ~SimWindow() {
        window.reset();
        comm.reset();
        sim.terminate();
        sim.waitForFinished(2000);
    }
};
