// SPDX-License-Identifier: GPL-3.0-or-later
// A program that publishes one reading and then runs until it is killed, for
// the last-will test. Usage: mqtt_publisher_child URL PREFIX
// Prints "connected" once connected, with the reading queued.
#include "mqtt/publisher.h"

#include <cstdio>
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    mqtt::Publisher publisher;
    mqtt::PublisherSettings settings;
    settings.url = QString::fromLocal8Bit(argv[1]);
    settings.prefix = QString::fromLocal8Bit(argv[2]);
    QObject::connect(&publisher, &mqtt::Publisher::stateChanged, [&](mqtt::State s) {
        if (s != mqtt::State::Connected)
            return;
        core::Reading r;
        r.time = QDateTime::currentDateTime();
        r.address = 1;
        r.values = {QStringLiteral("100"), QStringLiteral("20.5"), QStringLiteral("40"), {}};
        r.registers = {100, 2050, 4000};
        publisher.publish(r);
        std::printf("connected\n");
        std::fflush(stdout);
    });
    if (!publisher.start(settings))
        return 1;
    return app.exec();
}
