// SPDX-License-Identifier: GPL-3.0-or-later
// MQTT publisher benchmark against a local mosquitto on 127.0.0.1.
//  1. CPU per poll on the headless tool's own poll: a session on a console
//     panel polls sensorsim over a pty every 50 ms (startPolling), and its
//     traffic monitor turns each reply into a reading. Rounds alternate
//     without the publisher (A, the anchor) and with every reading published
//     (B), so that a busy machine weighs on both alike. A B phase ends once
//     the publisher has taken its last reading, so the batch still waiting at
//     its end is charged to it and not to the A phase after it.
//  2. Drain: readings queued while the broker is away, timed from the
//     connect until a subscriber has every one of them.
// Usage: mqtt_bench [seconds-per-phase=5] [rounds=4] [queued=10000] [batch-ms=default]
#include "commands/measurement.h"
#include "core/reading.h"
#include "livesession.h"
#include "mqtt/publisher.h"
#include "mqttbroker.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time of the publisher's network thread (named after its QThread).
double networkThreadSeconds() {
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "mqtt" &&
            stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return total;
}

bool spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer tick; // wakes the wait below now and then
    tick.start(5);
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Phase {
    long polls = 0;
    long ok = 0;
    double cpu = 0;     // the whole process
    double network = 0; // of which the publisher's network thread
    Phase& operator+=(const Phase& o) {
        polls += o.polls;
        ok += o.ok;
        cpu += o.cpu;
        network += o.network;
        return *this;
    }
    double us(double seconds) const { return polls ? 1e6 * seconds / polls : 0; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

core::Reading counted(int n) {
    core::Reading r;
    r.time = QDateTime::currentDateTime();
    r.address = 2;
    r.registers = {static_cast<std::uint16_t>(n), 2534, 6012, 310};
    for (int i = 0; i < core::kValueBoxes; ++i)
        r.values[static_cast<std::size_t>(i)] = core::formatMeasurement(i, r.registers[i]);
    r.rttMs = 16.0;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const int queued = argc > 3 ? std::atoi(argv[3]) : 10000;
    mqtt::PublisherSettings settings;
    if (argc > 4)
        settings.batchMs = std::atoi(argv[4]);

    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    if (!broker.start()) {
        std::fprintf(stderr, "mqtt_bench: mosquitto did not start\n");
        return 1;
    }

    // 1. CPU per poll.
    LiveSession live;
    QString why;
    if (!live.start({QStringLiteral("--baud"), QStringLiteral("9600")}, &why)) {
        std::fprintf(stderr, "mqtt_bench: %s\n", qPrintable(why));
        return 1;
    }
    mqtt::Publisher publisher;
    settings.url = broker.url();
    publisher.start(settings);
    if (!spinUntil([&] { return publisher.state() == mqtt::State::Connected; }, 10000)) {
        std::fprintf(stderr, "mqtt_bench: no connection to the broker\n");
        return 1;
    }
    bool publishing = false;
    long polls = 0;
    long ok = 0;
    QObject::connect(live.monitor.get(), &commands::Monitor::reading, [&](const core::Reading& r) {
        ++polls;
        ok += r.ok() ? 1 : 0;
        if (publishing)
            publisher.publish(r);
    });
    live.panel.setText(commands::Field::txtTimerSet, QStringLiteral("50"));
    live.press(commands::startPolling);
    runFor(2000); // warm-up
    if (polls == 0) {
        std::fprintf(stderr, "mqtt_bench: no reading in the warm-up\n");
        return 1;
    }

    auto measure = [&](bool withPublisher) {
        Phase p;
        const long p0 = polls;
        const long ok0 = ok;
        const double c0 = cpuSeconds();
        const double n0 = networkThreadSeconds();
        publishing = withPublisher;
        runFor(seconds * 1000);
        publishing = false;
        if (withPublisher) {
            spinUntil([&] { return publisher.queuedCount() == 0; }, 10000);
            runFor(20); // the acknowledgements of the last batch
        }
        p.polls = polls - p0;
        p.ok = ok - ok0;
        p.cpu = cpuSeconds() - c0;
        p.network = networkThreadSeconds() - n0;
        return p;
    };

    std::printf("mqtt_bench: headless session polling sensorsim every 50 ms at 9600 baud; "
                "%d rounds of %d s without (A) and %d s with (B) the publisher, batches of %d ms\n",
                rounds, seconds, seconds, settings.batchMs);
    std::printf("round  A polls  A us/poll   B polls  B us/poll  (network thread)  B/A\n");
    std::vector<double> ratios;
    Phase a;
    Phase b;
    for (int round = 1; round <= rounds; ++round) {
        const Phase pa = measure(false);
        const Phase pb = measure(true);
        const double ratio = pb.us(pb.cpu) / pa.us(pa.cpu);
        ratios.push_back(ratio);
        std::printf("%5d  %7ld  %9.1f   %7ld  %9.1f  (%14.1f)  %.3f\n", round, pa.polls,
                    pa.us(pa.cpu), pb.polls, pb.us(pb.cpu), pb.us(pb.network), ratio);
        a += pa;
        b += pb;
    }
    live.press(commands::stopPolling);
    publisher.stop();
    std::printf("all    %7ld  %9.1f   %7ld  %9.1f  (%14.1f)  %.3f\n", a.polls, a.us(a.cpu), b.polls,
                b.us(b.cpu), b.us(b.network), b.us(b.cpu) / a.us(a.cpu));
    std::printf("ok replies         A %ld of %ld, B %ld of %ld\n", a.ok, a.polls, b.ok, b.polls);
    std::printf("ratio B/A          median of rounds %.3f (publisher adds %.1f %% per poll)\n",
                median(ratios), 100.0 * (median(ratios) - 1));

    // 2. Drain: a persistent session waits on a broker that is away meanwhile.
    QTemporaryDir drainDir;
    MqttBroker late(drainDir.path());
    late.setPersistent(true);
    const QString topic = QStringLiteral("sensors/2/json");
    {
        if (!late.start())
            return 1;
        MqttSubscriber session(late.port(), topic, QStringLiteral("bench"), true);
        spinUntil([&] { return session.subscribed(); }, 10000);
    }
    late.stop();
    mqtt::Publisher drainer;
    settings.url = late.url();
    settings.queueLimit = queued;
    QElapsedTimer sinceConnect;
    QObject::connect(&drainer, &mqtt::Publisher::stateChanged, [&](mqtt::State s) {
        if (s == mqtt::State::Connected)
            sinceConnect.start();
    });
    drainer.start(settings);
    for (int i = 0; i < queued; ++i)
        drainer.publish(counted(i));
    const int waiting = drainer.queuedCount();
    late.start();
    MqttSubscriber recorder(late.port(), topic, QStringLiteral("bench"), true);
    double queueEmptyMs = -1;
    const bool all = spinUntil(
        [&] {
            if (queueEmptyMs < 0 && sinceConnect.isValid() && drainer.queuedCount() == 0)
                queueEmptyMs = sinceConnect.nsecsElapsed() / 1e6;
            return recorder.payloads(topic).size() >= waiting;
        },
        60000);
    const double drainMs = sinceConnect.isValid() ? sinceConnect.nsecsElapsed() / 1e6 : -1;
    std::printf("drain              %d readings queued (%d dropped), handed over in %.0f ms, "
                "%s at the subscriber %.0f ms after the connect (%.0f readings/s)\n",
                waiting, drainer.droppedCount(), queueEmptyMs, all ? "all" : "NOT all", drainMs,
                1000.0 * waiting / drainMs);
    drainer.stop();
    return all ? 0 : 1;
}
