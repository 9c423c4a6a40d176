// sensorsim: one sensor of the family on a pseudo-terminal pair.
#include "sensormodel.h"

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <pty.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <random>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

using Clock = std::chrono::steady_clock;

constexpr char kSlaveDeviceFailure = 0x04; // the exception of --exception-every
constexpr qint64 kHighestStation = 247;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

QString hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

struct Options {
    int baud = 9600;
    bool pacing = true;
    int answerDelayMs = 3;
    int dropEvery = 0;
    int badCrcEvery = 0;
    int noiseEvery = 0;
    int lateEvery = 0;
    int lateMs = 200;
    int splitEvery = 0;
    int splitMs = 30;
    int doubleEvery = 0;
    int wrongAddressEvery = 0;
    int shortEvery = 0;
    int longEvery = 0;
    int exceptionEvery = 0;
    double floodSeconds = 0;
    int hangupAfter = 0;
    double hupTimeout = 5; // 0: never exit on a hang-up
    bool log = false;
    bool keepAddress = false;
    // With log: each reply is followed by "END <us>", the steady-clock time
    // (the clock of CLOCK_MONOTONIC) at which its last byte was written.
    bool stamps = false;
};

class Line {
public:
    Line(int fd, const Options& o) : m_fd(fd), m_o(o) {}

    void send(const QByteArray& bytes, int pauseAfter = -1, int pauseMs = 0) {
        const auto byteTime = std::chrono::microseconds(10'000'000 / std::max(1, m_o.baud));
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            writeAll(bytes.constData() + i, 1);
            if (m_o.pacing)
                std::this_thread::sleep_for(byteTime);
            if (i == pauseAfter)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
    }
    void writeAll(const char* p, qsizetype n) {
        while (n > 0) {
            const ssize_t w = ::write(m_fd, p, n);
            if (w <= 0)
                return; // nobody on the other end; the byte is lost like on a cut line
            m_lastWrite = Clock::now();
            p += w;
            n -= w;
        }
    }
    // When the last byte went to the line.
    Clock::time_point lastWrite() const { return m_lastWrite; }

private:
    int m_fd;
    const Options& m_o;
    Clock::time_point m_lastWrite;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sensorsim");
    QCommandLineParser p;
    p.setApplicationDescription(
        "Plays one illuminance/temperature/humidity/wind sensor on a pseudo-terminal pair.\n"
        "Prints the device path on its first line. Every fault option is off by default;\n"
        "'every K' counts replies, so --drop-every 3 drops the 3rd, 6th, ... reply.");
    p.addHelpOption();
    auto opt = [&](const char* name, const char* help, const char* value = nullptr,
                   const char* def = nullptr) {
        QCommandLineOption o{QString(name), QString(help)};
        if (value) {
            o.setValueName(value);
            if (def)
                o.setDefaultValue(def);
        }
        p.addOption(o);
        return o;
    };
    const auto oAddress = opt("address", "Bus address, 1..247.", "N", "1");
    const auto oLink =
        opt("link", "Create a symbolic link to the device (removed at exit).", "PATH");
    const auto oValues =
        opt("values", "Pin the measurements: lux,celsius,humidity,wind.", "L,T,H,W");
    const auto oCoefficient = opt("coefficient", "Scaling coefficient x 10000.", "N", "10000");
    const auto oMode = opt("mode", "Communication mode: 1 query, 2 active upload too.", "N", "1");
    const auto oInterval = opt("interval", "Active-upload interval in seconds.", "N", "1");
    const auto oSeed = opt("seed", "Seed for drift, noise and faults.", "N", "1");
    const auto oBaud = opt("baud", "Line rate used for pacing.", "RATE", "9600");
    const auto oNoPacing = opt("no-pacing", "Send replies at once instead of at line rate.");
    const auto oDelay = opt("answer-delay", "Delay before a reply, ms.", "MS", "3");
    const auto oDrop = opt("drop-every", "Fault: drop every K-th reply.", "K", "0");
    const auto oBadCrc =
        opt("bad-crc-every", "Fault: corrupt the CRC of every K-th reply.", "K", "0");
    const auto oNoise =
        opt("noise-every", "Fault: put 1-3 random bytes before every K-th reply.", "K", "0");
    const auto oLate = opt("late-every", "Fault: answer every K-th reply late.", "K", "0");
    const auto oLateMs = opt("late-ms", "How late, ms.", "MS", "200");
    const auto oSplit =
        opt("split-every", "Fault: pause in the middle of every K-th reply.", "K", "0");
    const auto oSplitMs = opt("split-ms", "Length of that pause, ms.", "MS", "30");
    const auto oDouble = opt("double-every", "Fault: send every K-th reply twice.", "K", "0");
    const auto oWrongAddress = opt(
        "wrong-address-every",
        "Fault: every K-th reply comes from the next address (byte 0 + 1, CRC correct).", "K", "0");
    const auto oShort =
        opt("short-every", "Fault: every K-th reply loses its last 3 bytes.", "K", "0");
    const auto oLong = opt("long-every", "Fault: 2 random bytes after every K-th reply.", "K", "0");
    const auto oException =
        opt("exception-every", "Fault: answer every K-th reply with the exception 04.", "K", "0");
    const auto oFlood = opt(
        "flood", "Fault: after the first request, send random bytes at line rate for S seconds.",
        "S", "0");
    const auto oHangup = opt("hangup-after", "Fault: close the line after N replies.", "N", "0");
    const auto oHup = opt("hup-timeout",
                          "Exit when the peer has stayed closed this long, s; 0: never.", "S", "5");
    const auto oLog = opt("log", "Print every request and reply.");
    const auto oAlso = opt("also-address",
                           "A second sensor on the same line at this address (1..247), with "
                           "values of its own.",
                           "N");
    const auto oAlsoValues =
        opt("also-values", "Pin the second sensor's measurements: lux,celsius,humidity,wind.",
            "L,T,H,W");
    const auto oKeep =
        opt("keep-address", "Fault: answer the address change but keep the old address (as a "
                            "sensor that takes it only at the next power-up).");
    const auto oStamps = opt("stamps", "With --log: after each reply, END and the monotonic "
                                       "time of its last byte in microseconds.");
    p.process(app);

    // Every number is checked against what its field holds: a value that does
    // not fit would wrap (--address 300 playing station 44) and a text that is
    // no number would read as 0, either way another sensor than the one asked
    // for.
    bool refused = false;
    const auto refuse = [&](const QCommandLineOption& option, const char* what) {
        std::fprintf(stderr, "sensorsim: --%s: '%s' is not %s\n",
                     qPrintable(option.names().front()), qPrintable(p.value(option)), what);
        refused = true;
    };
    constexpr qint64 kIntMax = std::numeric_limits<int>::max();
    const auto whole = [&](const QCommandLineOption& option, qint64 lowest,
                           qint64 highest) -> qint64 {
        bool ok = false;
        const qint64 n = p.value(option).toLongLong(&ok);
        if (ok && n >= lowest && n <= highest)
            return n;
        refuse(option,
               qPrintable(QStringLiteral("a whole number from %1 to %2").arg(lowest).arg(highest)));
        return lowest;
    };
    const auto seconds = [&](const QCommandLineOption& option) {
        bool ok = false;
        const double s = p.value(option).toDouble(&ok);
        if (ok && std::isfinite(s) && s >= 0)
            return s;
        refuse(option, "a number of seconds");
        return 0.0;
    };
    const auto count = [&](const QCommandLineOption& option) {
        return static_cast<int>(whole(option, 0, kIntMax));
    };

    Options o;
    o.baud = static_cast<int>(whole(oBaud, 1, kIntMax));
    o.pacing = !p.isSet(oNoPacing);
    o.answerDelayMs = count(oDelay);
    o.dropEvery = count(oDrop);
    o.badCrcEvery = count(oBadCrc);
    o.noiseEvery = count(oNoise);
    o.lateEvery = count(oLate);
    o.lateMs = count(oLateMs);
    o.splitEvery = count(oSplit);
    o.splitMs = count(oSplitMs);
    o.doubleEvery = count(oDouble);
    o.wrongAddressEvery = count(oWrongAddress);
    o.shortEvery = count(oShort);
    o.longEvery = count(oLong);
    o.exceptionEvery = count(oException);
    o.floodSeconds = seconds(oFlood);
    o.hangupAfter = count(oHangup);
    o.hupTimeout = seconds(oHup);
    o.log = p.isSet(oLog);
    o.keepAddress = p.isSet(oKeep);
    o.stamps = p.isSet(oStamps);

    const auto seed = static_cast<std::uint32_t>(whole(oSeed, 0, 0xFFFFFFFF));
    sim::SensorModel model(seed);
    std::mt19937 faults(seed ^ 0x5EED);
    model.address = static_cast<std::uint8_t>(whole(oAddress, 1, kHighestStation));
    model.coefficient = static_cast<std::uint16_t>(whole(oCoefficient, 0, 0xFFFF));
    model.mode = static_cast<std::uint16_t>(whole(oMode, 0, 0xFFFF));
    model.interval = static_cast<std::uint16_t>(whole(oInterval, 0, 0xFFFF));
    const auto pin = [&](sim::SensorModel& m, const QCommandLineOption& option) {
        if (!p.isSet(option))
            return true;
        const QStringList v = p.value(option).split(',');
        std::array<double, 4> values{};
        bool ok = v.size() == 4;
        for (qsizetype k = 0; ok && k < v.size(); ++k)
            values[static_cast<std::size_t>(k)] = v[k].toDouble(&ok);
        if (!ok) {
            refuse(option, "four numbers");
            return false;
        }
        m.pin({values[0], values[1], values[2], values[3]});
        return true;
    };
    if (refused)
        return 2;
    if (!pin(model, oValues))
        return 2;
    // The sensors on the line: the first answers uploads too; a second one,
    // when asked for, answers its own address and the address query.
    std::vector<sim::SensorModel*> sensors{&model};
    sim::SensorModel second(seed + 1);
    if (p.isSet(oAlso)) {
        second.address = static_cast<std::uint8_t>(whole(oAlso, 1, kHighestStation));
        if (refused)
            return 2;
        if (!pin(second, oAlsoValues))
            return 2;
        sensors.push_back(&second);
    }

    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("sensorsim: openpty");
        return 1;
    }
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    ::close(slave); // the tool opens it; a closed far end then shows as a hang-up
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    const QString link = p.value(oLink);
    if (!link.isEmpty()) {
        QFile::remove(link);
        if (!QFile::link(QString::fromLocal8Bit(name), link)) {
            std::fprintf(stderr, "sensorsim: cannot create link %s\n", qPrintable(link));
            return 1;
        }
    }
    std::printf("%s\n", name);
    std::fflush(stdout);

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    Line line(master, o);
    const auto t0 = Clock::now();
    QByteArray in;
    auto lastByte = Clock::now();
    bool peerSeen = false;
    auto closedSince = Clock::now();
    int replies = 0;
    double nextUpload = 0;
    double floodUntil = -1;
    double floodSent = 0;

    auto nth = [&](int every) { return every > 0 && replies % every == 0; };

    // One reply through the faults and onto the line.
    const auto answer = [&](QByteArray reply) {
        ++replies;
        if (nth(o.dropEvery))
            return;
        // Byte 0 and 1 of every reply are the station and the function.
        if (nth(o.exceptionEvery)) {
            QByteArray e = reply.first(2);
            e[1] = static_cast<char>(e[1] | 0x80);
            e += kSlaveDeviceFailure;
            reply = sim::SensorModel::withCrc(e);
        }
        if (nth(o.wrongAddressEvery)) {
            reply[0] = static_cast<char>(reply[0] + 1);
            reply = sim::SensorModel::withCrc(reply.first(reply.size() - 2));
        }
        if (nth(o.shortEvery))
            reply.chop(3);
        if (nth(o.longEvery))
            for (int i = 0; i < 2; ++i)
                reply += static_cast<char>(faults());
        if (nth(o.badCrcEvery))
            reply[reply.size() - 1] = static_cast<char>(reply.back() ^ 0x5A);
        if (nth(o.noiseEvery)) {
            QByteArray noise;
            for (int i = 1 + int(faults() % 3); i > 0; --i)
                noise += static_cast<char>(faults());
            reply.prepend(noise);
        }
        if (nth(o.doubleEvery))
            reply += reply;
        int delay = o.answerDelayMs + (nth(o.lateEvery) ? o.lateMs : 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (o.log)
            std::printf("TX %s\n", qPrintable(hex(reply))), std::fflush(stdout);
        if (nth(o.splitEvery))
            line.send(reply, int(reply.size() / 2) - 1, o.splitMs);
        else if (o.pacing)
            line.send(reply);
        else
            line.writeAll(reply.constData(), reply.size());
        if (o.log && o.stamps)
            std::printf("END %lld\n", static_cast<long long>(
                                          std::chrono::duration_cast<std::chrono::microseconds>(
                                              line.lastWrite().time_since_epoch())
                                              .count())),
                std::fflush(stdout);
    };

    while (!g_stop) {
        pollfd pf{master, POLLIN, 0};
        ::poll(&pf, 1, 5);
        if (pf.revents & POLLHUP && !(pf.revents & POLLIN)) {
            if (peerSeen && o.hupTimeout > 0 && secondsSince(closedSince) > o.hupTimeout)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (!peerSeen) {
            peerSeen = true;
            nextUpload = secondsSince(t0) + std::max<int>(1, model.interval);
        }
        closedSince = Clock::now();

        char buf[512];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0) {
            in.append(buf, n);
            lastByte = Clock::now();
        }
        // A pause longer than a frame gap ends whatever partial frame there was.
        if (!in.isEmpty() && secondsSince(lastByte) > 0.05)
            in.clear();

        while (in.size() >= 8) {
            const QByteArray frame = in.first(8);
            if (!sim::SensorModel::crcOk(frame)) {
                in.remove(0, 1);
                continue;
            }
            in.remove(0, 8);
            if (o.log)
                std::printf("RX %s\n", qPrintable(hex(frame))), std::fflush(stdout);
            if (o.floodSeconds > 0 && floodUntil < 0)
                floodUntil = secondsSince(t0) + o.floodSeconds;
            for (sim::SensorModel* sensor : sensors) {
                sensor->advance(secondsSince(t0));
                const std::uint8_t before = sensor->address;
                QByteArray reply = sensor->handle(frame);
                if (o.keepAddress)
                    sensor->address = before;
                if (reply.isEmpty())
                    continue;
                answer(reply);
            }
            if (o.hangupAfter > 0 && replies >= o.hangupAfter)
                g_stop = 1;
        }

        const double now = secondsSince(t0);
        if (model.mode == 2 && now >= nextUpload) {
            model.advance(now);
            const QByteArray up = model.upload();
            if (o.log)
                std::printf("UP %s\n", qPrintable(hex(up))), std::fflush(stdout);
            o.pacing ? line.send(up) : line.writeAll(up.constData(), up.size());
            nextUpload = now + std::max<int>(1, model.interval);
        }
        if (floodUntil > 0 && now < floodUntil) {
            // Random bytes at line rate: 10 bits a byte.
            const double due = (now - (floodUntil - o.floodSeconds)) * o.baud / 10.0;
            QByteArray junk;
            while (floodSent < due) {
                junk += static_cast<char>(faults());
                floodSent += 1;
            }
            line.writeAll(junk.constData(), junk.size());
        }
    }

    ::close(master);
    if (!link.isEmpty())
        QFile::remove(link);
    return 0;
}
