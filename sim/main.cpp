// sensorsim: one sensor of the family, or a bus of them, on a pseudo-terminal pair.
#include "linerate.h"
#include "sensormodel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <random>
#include <termios.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

// Sleeps for d, or less once SIGINT or SIGTERM asked the simulator to end:
// a long answer delay or a slow paced reply then holds up its end no longer.
void pause(std::chrono::nanoseconds d) {
    if (d <= std::chrono::nanoseconds::zero())
        return;
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
    timespec left{static_cast<std::time_t>(s.count()), static_cast<long>((d - s).count())};
    while (!g_stop && ::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// SIGINT and SIGTERM end the main loop, which then closes the line and
// removes the link as at any other end. On Linux the simulator gets SIGTERM
// when the process that started it ends, so a test or script that dies
// (even by SIGKILL) leaves no simulator behind that waits for a hang-up.
// A reader of its output that went away (SIGPIPE, which may come just before
// that SIGTERM) ends it the same way rather than before it cleaned up.
void endWithParent() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGPIPE, &sa, nullptr);
#ifdef __linux__
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that ended before the request sends no signal for it.
    if (::getppid() != parent)
        g_stop = 1;
#endif
}

using Clock = std::chrono::steady_clock;

constexpr int kSlaveDeviceFailure = 0x04; // the exception of --exception-every by default
constexpr qint64 kHighestStation = 247;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

QString hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

// The "every K" faults of one sensor; 0 is off.
struct Faults {
    int dropEvery = 0;
    int badCrcEvery = 0;
    int noiseEvery = 0;
    int lateEvery = 0;
    int splitEvery = 0;
    int doubleEvery = 0;
    int wrongAddressEvery = 0;
    int shortEvery = 0;
    int longEvery = 0;
    int exceptionEvery = 0;
};

// One sensor on the line: its registers, its faults and the replies it counts
// them by (shared between the two sensors of --also-address).
struct Station {
    explicit Station(std::uint32_t seed) : model(seed) {}
    sim::SensorModel model;
    Faults faults;
    int* replies = nullptr;
};

// A reply shaped by its faults, ready for the line.
struct Outgoing {
    QByteArray bytes;
    int delayMs = 0;
    bool split = false;
};

struct Options {
    int baud = 9600;
    bool strictBaud = false;
    bool pacing = true;
    int answerDelayMs = 3;
    int lateMs = 200;
    int splitMs = 30;
    double floodSeconds = 0;
    int hangupAfter = 0;
    double hupTimeout = 5; // 0: never exit on a hang-up
    bool log = false;
    bool keepAddress = false;
    // The code of --exception-every's exception.
    std::uint8_t exceptionCode = kSlaveDeviceFailure;
    // With log: each reply is followed by "END <us>", the steady-clock time
    // (the clock of CLOCK_MONOTONIC) at which its last byte was written.
    bool stamps = false;
};

class Line {
public:
    Line(int fd, const Options& o) : m_fd(fd), m_o(o) {}

    void send(const QByteArray& bytes, int pauseAfter = -1, int pauseMs = 0, int rate = 0) {
        const auto byteTime =
            std::chrono::microseconds(10'000'000 / std::max(1, rate > 0 ? rate : m_o.baud));
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            writeAll(bytes.constData() + i, 1);
            if (m_o.pacing)
                pause(byteTime);
            if (i == pauseAfter)
                pause(std::chrono::milliseconds(pauseMs));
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
    endWithParent();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sensorsim");
    QCommandLineParser p;
    p.setApplicationDescription(
        "Plays illuminance/temperature/humidity/wind sensors on a pseudo-terminal pair.\n"
        "Prints the device path on its first line. Every fault option is off by default;\n"
        "'every K' counts replies, so --drop-every 3 drops the 3rd, 6th, ... reply;\n"
        "K may be ADDR=K for one station of --stations.");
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
    const auto oValues = opt("values",
                             "Pin the measurements: lux,celsius,humidity,wind; 'error' sends a "
                             "channel's register as FFFF, the sensor's error reading.",
                             "L,T,H,W");
    const auto oCoefficient = opt("coefficient", "Scaling coefficient x 10000.", "N", "10000");
    const auto oMode = opt("mode", "Communication mode: 1 query, 2 active upload too.", "N", "1");
    const auto oInterval = opt("interval", "Active-upload interval in seconds.", "N", "1");
    const auto oSeed = opt("seed", "Seed for drift, noise and faults.", "N", "1");
    const auto oBaud =
        opt("baud", "Line rate used for pacing (and by --strict-baud).", "RATE", "9600");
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
        opt("exception-every", "Fault: answer every K-th reply with an exception (04).", "K", "0");
    const auto oExceptionCode =
        opt("exception-code",
            "The code of --exception-every's exception, hexadecimal 01..FF (0B: a gateway whose "
            "device did not respond).",
            "HEX", "04");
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
    const auto oStations =
        opt("stations",
            "Several sensors on the line at these addresses, e.g. 1,7,12 or 1-5. --values and "
            "each --*-every option then take ADDR=... for one station.",
            "LIST");
    const auto oStrict =
        opt("strict-baud", "Hold the sensor to the --baud rate: requests at another rate are "
                           "lost, uploads reach such a master garbled.");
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
    o.strictBaud = p.isSet(oStrict);
    o.pacing = !p.isSet(oNoPacing);
    o.answerDelayMs = count(oDelay);
    o.lateMs = count(oLateMs);
    o.splitMs = count(oSplitMs);
    o.floodSeconds = seconds(oFlood);
    o.hangupAfter = count(oHangup);
    o.hupTimeout = seconds(oHup);
    o.log = p.isSet(oLog);
    o.keepAddress = p.isSet(oKeep);
    o.stamps = p.isSet(oStamps);
    {
        bool ok = false;
        const uint code = p.value(oExceptionCode).toUInt(&ok, 16);
        if (ok && code >= 1 && code <= 0xFF)
            o.exceptionCode = static_cast<std::uint8_t>(code);
        else
            refuse(oExceptionCode, "a hexadecimal code from 01 to FF");
    }

    const auto seed = static_cast<std::uint32_t>(whole(oSeed, 0, 0xFFFFFFFF));
    std::mt19937 faults(seed ^ 0x5EED);
    const auto coefficient = static_cast<std::uint16_t>(whole(oCoefficient, 0, 0xFFFF));
    const auto mode = static_cast<std::uint16_t>(whole(oMode, 0, 0xFFFF));
    const auto interval = static_cast<std::uint16_t>(whole(oInterval, 0, 0xFFFF));

    // The stations on the line, by the address each starts at. --stations
    // plays a bus of them, each counting its own replies; otherwise one sensor
    // and perhaps a second (--also-address) that shares its count.
    const bool bus = p.isSet(oStations);
    std::vector<int> addresses;
    if (bus) {
        if (p.isSet(oAddress) || p.isSet(oAlso)) {
            std::fprintf(stderr, "sensorsim: --stations names every station; leave out "
                                 "--address and --also-address\n");
            return 2;
        }
        for (const QString& item : p.value(oStations).split(',')) {
            const QStringList range = item.split('-');
            bool okFrom = false, okTo = false;
            const int from = range.front().toInt(&okFrom);
            const int to = range.size() == 2 ? range.back().toInt(&okTo) : from;
            if (range.size() == 1)
                okTo = okFrom;
            if (!okFrom || !okTo || range.size() > 2 || from < 1 || to > kHighestStation ||
                from > to) {
                refuse(oStations, "a list of addresses 1..247 and ranges such as 1-5");
                return 2;
            }
            for (int a = from; a <= to; ++a) {
                if (std::find(addresses.begin(), addresses.end(), a) != addresses.end()) {
                    refuse(oStations, "a list that names each address once");
                    return 2;
                }
                addresses.push_back(a);
            }
        }
    } else {
        addresses.push_back(static_cast<int>(whole(oAddress, 1, kHighestStation)));
        if (p.isSet(oAlso))
            addresses.push_back(static_cast<int>(whole(oAlso, 1, kHighestStation)));
    }
    if (refused)
        return 2;

    // An option's values, each "V" for every station or "ADDR=V" for the
    // station that starts at ADDR; a later value wins over an earlier one.
    const auto perStation = [&](const QCommandLineOption& option, const QStringList& items,
                                const auto& use) {
        for (const QString& item : items) {
            const qsizetype eq = item.indexOf('=');
            if (eq < 0) {
                use(-1, item);
                continue;
            }
            bool ok = false;
            const int a = item.first(eq).toInt(&ok);
            if (!ok || std::find(addresses.begin(), addresses.end(), a) == addresses.end()) {
                std::fprintf(stderr, "sensorsim: --%s: '%s' names no station on the line\n",
                             qPrintable(option.names().front()), qPrintable(item));
                refused = true;
                continue;
            }
            use(a, item.mid(eq + 1));
        }
    };

    std::vector<int> counters(addresses.size(), 0);
    std::vector<std::unique_ptr<Station>> stations;
    for (std::size_t k = 0; k < addresses.size(); ++k) {
        auto s = std::make_unique<Station>(seed + static_cast<std::uint32_t>(k));
        s->model.address = static_cast<std::uint8_t>(addresses[k]);
        if (bus || k == 0) { // the second sensor of --also-address keeps its defaults
            s->model.coefficient = coefficient;
            s->model.mode = mode;
            s->model.interval = interval;
        }
        s->replies = &counters[bus ? k : 0];
        stations.push_back(std::move(s));
    }
    const auto each = [&](int address, const auto& set) {
        for (std::size_t k = 0; k < stations.size(); ++k)
            if (address < 0 || addresses[k] == address)
                set(*stations[k]);
    };

    const std::pair<const QCommandLineOption*, int Faults::*> faultOptions[] = {
        {&oDrop, &Faults::dropEvery},
        {&oBadCrc, &Faults::badCrcEvery},
        {&oNoise, &Faults::noiseEvery},
        {&oLate, &Faults::lateEvery},
        {&oSplit, &Faults::splitEvery},
        {&oDouble, &Faults::doubleEvery},
        {&oWrongAddress, &Faults::wrongAddressEvery},
        {&oShort, &Faults::shortEvery},
        {&oLong, &Faults::longEvery},
        {&oException, &Faults::exceptionEvery},
    };
    for (const auto& entry : faultOptions) {
        // Named variables, not a structured binding: the lambdas below capture them, which
        // clang 14 does not allow for a binding.
        const QCommandLineOption* const option = entry.first;
        int Faults::*const field = entry.second;
        // Each value may itself be a comma list: --drop-every 3,12=1.
        QStringList items;
        for (const QString& v : p.values(*option))
            items += v.split(',');
        perStation(*option, items, [&](int address, const QString& text) {
            bool ok = false;
            const qint64 k = text.toLongLong(&ok);
            if (!ok || k < 0 || k > kIntMax) {
                std::fprintf(stderr, "sensorsim: --%s: '%s' is not %s\n",
                             qPrintable(option->names().front()), qPrintable(text),
                             "a whole number from 0 to 2147483647");
                refused = true;
                return;
            }
            each(address, [&](Station& s) { s.faults.*field = static_cast<int>(k); });
        });
    }

    const auto physical = [&](const QCommandLineOption& option, const QString& text,
                              sim::SensorModel::Physical* out) {
        const QStringList v = text.split(',');
        sim::SensorModel::Physical values{};
        bool ok = v.size() == static_cast<qsizetype>(values.size());
        for (qsizetype k = 0; ok && k < v.size(); ++k)
            values[static_cast<std::size_t>(k)] =
                v[k] == u"error" ? sim::SensorModel::kErrorReading : v[k].toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "sensorsim: --%s: '%s' is not %zu numbers or 'error'\n",
                         qPrintable(option.names().front()), qPrintable(text), values.size());
            refused = true;
            return false;
        }
        *out = values;
        return true;
    };
    const auto pin = [&](int address, const QCommandLineOption& option, const QString& text) {
        sim::SensorModel::Physical values;
        if (physical(option, text, &values))
            each(address, [&](Station& s) { s.model.pin(values); });
    };
    if (bus) {
        perStation(oValues, p.values(oValues),
                   [&](int address, const QString& text) { pin(address, oValues, text); });
    } else {
        if (p.isSet(oValues))
            pin(addresses.front(), oValues, p.value(oValues));
        if (p.isSet(oAlso) && p.isSet(oAlsoValues)) {
            sim::SensorModel::Physical values;
            if (physical(oAlsoValues, p.value(oAlsoValues), &values))
                stations.back()->model.pin(values);
        }
    }
    if (refused)
        return 2;
    // The first station answers uploads in mode 2.
    sim::SensorModel& model = stations.front()->model;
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

    Line line(master, o);
    const auto t0 = Clock::now();
    QByteArray in;
    auto lastByte = Clock::now();
    bool peerSeen = false;
    auto closedSince = Clock::now();
    int replies = 0; // of every station together, for --hangup-after
    double nextUpload = 0;
    double floodUntil = -1;
    double floodSent = 0;

    // One station's reply through its faults; nothing when it is dropped.
    const auto shape = [&](Station& s, QByteArray reply) -> std::optional<Outgoing> {
        const int n = ++*s.replies;
        ++replies;
        const Faults& f = s.faults;
        const auto nth = [n](int every) { return every > 0 && n % every == 0; };
        if (nth(f.dropEvery))
            return std::nullopt;
        // Byte 0 and 1 of every reply are the station and the function.
        if (nth(f.exceptionEvery)) {
            QByteArray e = reply.first(2);
            e[1] = static_cast<char>(e[1] | 0x80);
            e += static_cast<char>(o.exceptionCode);
            reply = sim::SensorModel::withCrc(e);
        }
        if (nth(f.wrongAddressEvery)) {
            reply[0] = static_cast<char>(reply[0] + 1);
            reply = sim::SensorModel::withCrc(reply.first(reply.size() - 2));
        }
        if (nth(f.shortEvery))
            reply.chop(3);
        if (nth(f.longEvery))
            for (int i = 0; i < 2; ++i)
                reply += static_cast<char>(faults());
        if (nth(f.badCrcEvery))
            reply[reply.size() - 1] = static_cast<char>(reply.back() ^ 0x5A);
        if (nth(f.noiseEvery)) {
            QByteArray noise;
            for (int i = 1 + int(faults() % 3); i > 0; --i)
                noise += static_cast<char>(faults());
            reply.prepend(noise);
        }
        if (nth(f.doubleEvery))
            reply += reply;
        return Outgoing{reply, o.answerDelayMs + (nth(f.lateEvery) ? o.lateMs : 0),
                        nth(f.splitEvery)};
    };

    // Replies that go out at the same time on one bus: where their bits
    // differ, either driver may win each bit, so the master reads a seeded
    // mixture of them as long as the longest, which never carries a good CRC.
    const auto collide = [&](const std::vector<Outgoing>& outs) {
        Outgoing c{outs.front().bytes, 0, false};
        for (const Outgoing& out : outs) {
            c.delayMs = std::max(c.delayMs, out.delayMs);
            if (c.bytes.size() < out.bytes.size())
                c.bytes.resize(out.bytes.size(), '\xFF'); // an idle line reads as ones
        }
        for (std::size_t k = 1; k < outs.size(); ++k)
            for (qsizetype i = 0; i < outs[k].bytes.size(); ++i) {
                const auto differ = static_cast<std::uint8_t>(c.bytes[i] ^ outs[k].bytes[i]);
                c.bytes[i] = static_cast<char>(c.bytes[i] ^ (differ & faults()));
            }
        if (sim::SensorModel::crcOk(c.bytes))
            c.bytes[c.bytes.size() - 1] = static_cast<char>(c.bytes.back() ^ 0x21);
        return c;
    };

    // The rate the master's end of the line is at, when --strict-baud holds
    // the sensor to --baud and that rate is another; 0 when the rates agree.
    const auto foreignRate = [&]() {
        if (!o.strictBaud)
            return 0;
        const int rate = sim::lineRate(master);
        return rate > 0 && rate != o.baud ? rate : 0;
    };
    // What a master at another rate reads of bytes sent at --baud: each of
    // its frames spans a part of or several of the sensor's, so it reads
    // framing garbage, about as many bytes as fit into the same time at its
    // rate, of a seeded pattern.
    const auto atRate = [&](const QByteArray& bytes, int rate) {
        const auto n = std::max<qsizetype>(
            1, static_cast<qsizetype>(std::lround(double(bytes.size()) * rate / o.baud)));
        QByteArray garbled;
        for (qsizetype i = 0; i < n; ++i)
            garbled += static_cast<char>(faults());
        return garbled;
    };

    // A reply onto the line.
    const auto transmit = [&](const Outgoing& out) {
        pause(std::chrono::milliseconds(out.delayMs));
        if (o.log)
            std::printf("TX %s\n", qPrintable(hex(out.bytes))), std::fflush(stdout);
        if (out.split)
            line.send(out.bytes, int(out.bytes.size() / 2) - 1, o.splitMs);
        else if (o.pacing)
            line.send(out.bytes);
        else
            line.writeAll(out.bytes.constData(), out.bytes.size());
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
            pause(std::chrono::milliseconds(20));
            continue;
        }
        if (!peerSeen) {
            peerSeen = true;
            nextUpload = secondsSince(t0) + std::max<int>(1, model.interval);
        }
        closedSince = Clock::now();

        char buf[512];
        ssize_t n;
        QByteArray heard;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            heard.append(buf, n);
        if (!heard.isEmpty()) {
            lastByte = Clock::now();
            // A UART at --baud makes no frame of bytes sent at another rate:
            // the request is lost, and the sensor never answers it.
            if (const int rate = foreignRate()) {
                if (o.log)
                    std::printf("LOST %d %s\n", rate, qPrintable(hex(heard))), std::fflush(stdout);
                in.clear();
            } else {
                in += heard;
            }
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
            std::vector<Outgoing> together;
            for (auto& s : stations) {
                sim::SensorModel& sensor = s->model;
                sensor.advance(secondsSince(t0));
                const std::uint8_t before = sensor.address;
                QByteArray reply = sensor.handle(frame);
                if (o.keepAddress)
                    sensor.address = before;
                if (reply.isEmpty())
                    continue;
                std::optional<Outgoing> out = shape(*s, reply);
                if (!out)
                    continue;
                // The two sensors of --also-address answer one after the other;
                // the stations of a bus answer at once.
                if (bus)
                    together.push_back(*out);
                else
                    transmit(*out);
            }
            if (together.size() == 1)
                transmit(together.front());
            else if (together.size() > 1)
                transmit(collide(together));
            if (o.hangupAfter > 0 && replies >= o.hangupAfter)
                g_stop = 1;
        }

        const double now = secondsSince(t0);
        if (model.mode == 2 && now >= nextUpload) {
            model.advance(now);
            const QByteArray up = model.upload();
            if (o.log)
                std::printf("UP %s\n", qPrintable(hex(up))), std::fflush(stdout);
            if (const int rate = foreignRate())
                line.send(atRate(up, rate), -1, 0, rate);
            else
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
