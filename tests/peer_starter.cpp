// SPDX-License-Identifier: GPL-3.0-or-later
// Helper of tst_peerlifetime: starts one peer of the tests the way the suites
// do, says "pid N" for it, and runs until it is killed.
//
//   peer_starter sim|plain-sim|broker DIR
//
// sim: sensorsim through SimProcess, linked as DIR/ports/COM1; plain-sim: the
// same sensorsim by a bare QProcess, so that only the simulator itself sees
// to its end; broker: mosquitto through MqttBroker, configured in DIR.
#include "mqttbroker.h"
#include "simprocess.h"

#include <cstdio>
#include <memory>
#include <QCoreApplication>
#include <QDir>

#ifndef SENSORSIM_PATH
#error "SENSORSIM_PATH must name the sensorsim binary"
#endif

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2)
        return 2;
    const QString& kind = args[0];
    const QString dir = args[1];
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<MqttBroker> broker;
    QProcess plain;
    qint64 pid = 0;
    if (kind == u"sim") {
        sim = std::make_unique<SimProcess>(dir, 1, QStringList{});
        if (sim->isRunning())
            pid = sim->processId();
    } else if (kind == u"plain-sim") {
        QDir(dir).mkpath(QStringLiteral("ports"));
        plain.start(QStringLiteral(SENSORSIM_PATH),
                    {"--link", QDir(dir).filePath(QStringLiteral("ports/COM1"))});
        while (plain.waitForStarted() && !plain.canReadLine() && plain.waitForReadyRead(5000)) {
        }
        if (plain.canReadLine())
            pid = plain.processId();
    } else if (kind == u"broker") {
        broker = std::make_unique<MqttBroker>(dir);
        if (broker->start())
            pid = broker->processId();
    } else {
        return 2;
    }
    if (pid <= 0)
        return 1;
    std::printf("pid %lld\n", static_cast<long long>(pid));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
