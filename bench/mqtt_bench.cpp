// SPDX-License-Identifier: GPL-3.0-or-later
// MQTT publisher benchmark against a local mosquitto on 127.0.0.1.
//  1. CPU per poll at 20 polls per second: the virtual sensor is polled over a
//     pty (request, paced reply, decoding into a reading) for a while without
//     the publisher, then as long with every reading published.
//  2. Drain: readings queued while the broker is away, timed from the
//     connect until a subscriber has every one of them.
// Usage: mqtt_bench [seconds-per-phase=10] [queued=10000]
#include "core/frames.h"
#include "core/reading.h"
#include "core/reply.h"
#include "mqtt/publisher.h"
#include "mqttbroker.h"

#include <cstdio>
#include <functional>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>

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

// Polls station 1 for its four measurement registers every 50 ms and turns
// each reply into a reading, handed to the publisher when there is one.
class Poller : public QObject {
public:
    explicit Poller(const QString& device) {
        m_port.setPortName(device);
        m_port.setBaudRate(9600);
        m_frame = core::measurementReadBytes(u"1", u"3", u"0", u"4");
        const std::uint16_t crc = core::crc16Modbus(m_frame.data(), 6);
        m_frame[6] = static_cast<std::uint8_t>(crc & 0xFF);
        m_frame[7] = static_cast<std::uint8_t>(crc >> 8);
        m_length = core::recLengthFor(core::RequestKind::MeasurementRead, m_frame);
        connect(&m_port, &QSerialPort::readyRead, this, &Poller::received);
        connect(&m_timer, &QTimer::timeout, this, &Poller::poll);
        m_timer.setInterval(50);
    }
    bool open() {
        if (!m_port.open(QIODevice::ReadWrite))
            return false;
        m_timer.start();
        return true;
    }
    mqtt::Publisher* publisher = nullptr;
    long readings = 0;

private:
    void poll() {
        m_block.clear();
        m_rtt.start();
        m_port.write(reinterpret_cast<const char*>(m_frame.data()), 8);
    }
    void received() {
        m_block += m_port.readAll();
        if (m_block.size() < m_length)
            return;
        const core::ReplyEffects fx =
            core::decodeBlock(m_block, core::ReplyKind::Measurement, m_length, 0);
        core::Reading r;
        r.time = QDateTime::currentDateTime();
        r.address = 1;
        for (int i = 0; i < core::kValueBoxes; ++i) {
            r.values[static_cast<std::size_t>(i)] =
                fx.values[static_cast<std::size_t>(i)].value_or(QString());
            r.registers.append(
                static_cast<std::uint16_t>((static_cast<std::uint8_t>(m_block[3 + 2 * i]) << 8) |
                                           static_cast<std::uint8_t>(m_block[4 + 2 * i])));
        }
        r.rttMs = m_rtt.nsecsElapsed() / 1e6;
        m_block.clear();
        ++readings;
        if (publisher)
            publisher->publish(r);
    }

    QSerialPort m_port;
    QTimer m_timer;
    QElapsedTimer m_rtt;
    core::Frame m_frame{};
    int m_length = 0;
    QByteArray m_block;
};

struct Phase {
    long readings = 0;
    double cpu = 0;     // the whole process
    double network = 0; // of which the publisher's network thread
    Phase& operator+=(const Phase& o) {
        readings += o.readings;
        cpu += o.cpu;
        network += o.network;
        return *this;
    }
    double us(double seconds) const { return readings ? 1e6 * seconds / readings : 0; }
};

Phase measure(Poller& poller, int seconds) {
    const long r0 = poller.readings;
    const double c0 = cpuSeconds();
    const double n0 = networkThreadSeconds();
    runFor(seconds * 1000);
    return {poller.readings - r0, cpuSeconds() - c0, networkThreadSeconds() - n0};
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
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int queued = argc > 2 ? std::atoi(argv[2]) : 10000;

    QTemporaryDir dir;
    MqttBroker broker(dir.path());
    if (!broker.start()) {
        std::fprintf(stderr, "mqtt_bench: mosquitto did not start\n");
        return 1;
    }

    // 1. CPU per poll.
    QProcess sim;
    sim.start(QStringLiteral(SENSORSIM_PATH), {QStringLiteral("--baud"), QStringLiteral("9600")});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "mqtt_bench: sensorsim did not start\n");
        return 1;
    }
    Poller poller(QString::fromLocal8Bit(sim.readLine()).trimmed());
    if (!poller.open()) {
        std::fprintf(stderr, "mqtt_bench: the pty did not open\n");
        return 1;
    }
    mqtt::Publisher publisher;
    mqtt::PublisherSettings settings;
    settings.url = broker.url();
    publisher.start(settings);
    if (!spinUntil([&] { return publisher.state() == mqtt::State::Connected; }, 10000)) {
        std::fprintf(stderr, "mqtt_bench: no connection to the broker\n");
        return 1;
    }
    runFor(1000); // warm-up
    // Halves in turn, so that a busy machine weighs on both alike.
    Phase without;
    Phase with;
    for (int round = 0; round < 2; ++round) {
        poller.publisher = nullptr;
        without += measure(poller, seconds / 2);
        poller.publisher = &publisher;
        with += measure(poller, seconds / 2);
    }
    poller.publisher = nullptr;
    publisher.stop();

    std::printf("mqtt_bench: %d s with and %d s without the publisher, in halves; a poll every "
                "50 ms at 9600 baud\n",
                seconds, seconds);
    std::printf("without publisher  %ld readings, CPU %.1f us per reading\n", without.readings,
                without.us(without.cpu));
    std::printf(
        "with publisher     %ld readings, CPU %.1f us per reading (network thread %.1f us)\n",
        with.readings, with.us(with.cpu), with.us(with.network));
    std::printf("ratio              %.3f (publisher adds %.1f %% per poll)\n",
                with.us(with.cpu) / without.us(without.cpu),
                100.0 * (with.us(with.cpu) - without.us(without.cpu)) / without.us(without.cpu));
    sim.terminate();
    sim.waitForFinished();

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
