// Soak benchmark: the real window (or, with --headless, the session on a
// console panel, no widgets) polls sensorsim at 50 ms over a pty for a given
// time and reports polls, replies, losses, memory and CPU.
// Usage: soak [--headless] [--latency] [--monitor] [--trend] [--traffic-log FILE]
//             [--fill-rows N] [--slices N] [--port URL] [--single-query]
//             [seconds=600] [baud=9600] [interval-ms=50]
//   --monitor       the traffic monitor window open throughout
//   --trend         the trend window open throughout (linked in, as the
//                   module the program loads holds the same code)
//   --slices N      also the CPU per poll and the private memory (RssAnon)
//                   of each of N equal parts of the measuring window, to
//                   see whether they climb
//   --traffic-log   the traffic log written to FILE
//   --port URL      poll the line of URL (rtu+tcp://, tcp://) instead of the
//                   virtual sensor (bench/flood.sh points it at a flood)
//   --fill-rows N   N frames put into the traffic monitor before the soak;
//                   prints the resident memory they take
// SOAK_SIM_ARGS adds options to sensorsim (faults, --no-pacing).
// SOAK_PAINTLOG=1 prints every UpdateRequest and Paint event to stderr:
// "PAINT <us> UPDATE|paint <class> <objectName> <rect WxH>", to see which
// widgets a poll repaints and in how many repaints of the window.
// Under callgrind (bench/callgrind.sh) the counts are zeroed when the
// measuring starts and dumped when it ends, so the dump holds the polls of
// the measuring window only ("measured polls" in the output).
//
// --latency (window only) also reports the time from a reply's last byte to
// the end of the first repaint of the window that painted txtValue(0) after
// the reply handler had set it: the repaint is the window's UpdateRequest,
// which paints every dirty widget into the backing store and flushes it to
// the platform (with the xcb platform: the image is sent to the X server).
// The last byte is taken twice: as the serial control's bytesArrived tap
// stamped it (the tool's own read), and as sensorsim stamped the write of it
// (--log --stamps), the anchor lightness.sh also uses for mbpoll. The window
// is painted by the platform of QT_QPA_PLATFORM (offscreen when unset); run
// it with QT_QPA_PLATFORM=xcb on a display to paint for real.
#include "commands/consolepanel.h"
#include "commands/handlers.h"
#include "commands/measurement.h"
#include "control.h"
#include "platform/startup.h"
#include "serial/clock.h"
#include "serial/commcontrol.h"
#include "serial/tcptransport.h"
#include "ui/frmmain.h"
#include "ui/qtmessageboxes.h"
#include "ui/strip.h"
#include "ui/trafficwindow.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <sys/resource.h>
#include <valgrind/callgrind.h>
#include <vector>

namespace {

class CountingMessages : public ui::MessageBoxes {
public:
    int shown = 0;
    void show(const QString& text, const QString&, ui::MessageIcon) override {
        ++shown;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    // The soak never writes a register: a question is answered No.
    ui::Answer ask(const QString& text, const QString& title) override {
        show(text, title, ui::MessageIcon::None);
        return ui::Answer::No;
    }
};

// A field of /proc/self/status in KiB: "VmRSS:", "RssAnon:".
long statusKiB(const char* field) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const auto length = qsizetype(std::strlen(field));
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(length).trimmed().split(' ').value(0).toLong();
    return -1;
}

long residentKiB() {
    return statusKiB("VmRSS:");
}

// Times every event delivered from the main event loop: the longest is the
// longest time the window did not respond, whatever handled it.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (paintLog &&
            (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)) {
            auto* w = qobject_cast<QWidget*>(receiver);
            const QRect r =
                event->type() == QEvent::Paint ? static_cast<QPaintEvent*>(event)->rect() : QRect();
            std::fprintf(stderr, "PAINT %lld %s %s %s %dx%d\n", (long long)serial::monotonicUs(),
                         event->type() == QEvent::Paint ? "paint" : "UPDATE",
                         w ? w->metaObject()->className() : "?", qPrintable(receiver->objectName()),
                         r.width(), r.height());
        }
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        longestNs = std::max(longestNs, clock.nsecsElapsed());
        return done;
    }
    qint64 longestNs = 0;
    bool paintLog = false;

private:
    int m_depth = 0;
};

// Frames as polling makes them: a request and its 13-byte reply.
void fillTraffic(ui::TrafficModel& model, int frames) {
    const QByteArray request = QByteArray::fromHex("0103000000044409");
    const QByteArray reply = QByteArray::fromHex("01030812340BE6177000022C4C");
    const QDateTime start = QDateTime::currentDateTime();
    for (int n = 0; n < frames; ++n) {
        const bool tx = n % 2 == 0;
        const QByteArray& bytes = tx ? request : reply;
        // Bytes of their own, as each read from the line is.
        model.append({start.addMSecs(25 * n), tx ? core::Direction::Tx : core::Direction::Rx,
                      QByteArray(bytes.constData(), bytes.size()),
                      tx ? std::nullopt : std::optional<core::Verdict>(core::Verdict::Ok), 0,
                      tx ? std::nullopt : std::optional<double>(14.2 + n % 7)});
        if (n % 1000 == 999) {
            model.flush();
            QCoreApplication::processEvents();
        }
    }
    model.flush();
    QCoreApplication::processEvents();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times the window's repaints that paint txtValue(0) after a reply was
// handled. Wraps the window's UpdateRequest: the event is delivered from
// inside the filter, so the time taken after it is the end of the paint and
// of the flush.
class PaintClock : public QObject {
public:
    PaintClock(QWidget* window, QWidget* box) : m_window(window), m_box(box) {
        window->installEventFilter(this);
        box->installEventFilter(this);
    }
    // The reply handler has set the value boxes from a block whose last byte
    // the tap stamped at `lastByteUs`.
    void replyHandled(qint64 lastByteUs) {
        m_pendingUs = lastByteUs;
        m_boxPainted = false;
    }
    // (last byte as tapped, end of the repaint), one pair per reply.
    std::vector<std::pair<qint64, qint64>> samples;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_box && e->type() == QEvent::Paint && m_pendingUs >= 0) {
            m_boxPainted = true;
        } else if (o == m_window && e->type() == QEvent::UpdateRequest && !m_inside) {
            m_inside = true;
            QCoreApplication::sendEvent(m_window, e);
            m_inside = false;
            if (m_pendingUs >= 0 && m_boxPainted) {
                samples.emplace_back(m_pendingUs, serial::monotonicUs());
                m_pendingUs = -1;
            }
            return true;
        }
        return false;
    }

private:
    QWidget* m_window;
    QWidget* m_box;
    qint64 m_pendingUs = -1;
    bool m_boxPainted = false;
    bool m_inside = false;
};

// Median and 99th percentile (nearest rank), in ms.
std::pair<double, double> medianP99(std::vector<double> v) {
    if (v.empty())
        return {0, 0};
    std::sort(v.begin(), v.end());
    auto rank = [&v](double q) {
        const auto k = static_cast<size_t>(std::max(1.0, std::ceil(q * v.size())));
        return v[std::min(v.size(), k) - 1];
    };
    return {rank(0.5), rank(0.99)};
}

} // namespace

int main(int argc, char** argv) {
    platform::prepareEnvironment(); // as the program does
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool headless = args.removeAll(QStringLiteral("--headless")) > 0;
    const bool latency = !headless && args.removeAll(QStringLiteral("--latency")) > 0;
    const bool monitorWindow = args.removeAll(QStringLiteral("--monitor")) > 0;
    // One press of 单次 after a warm-up press, counted on its own: the dump
    // "single query" holds what that query ran, from the press until its
    // exchange has closed and the values are painted.
    const bool singleQuery = !headless && args.removeAll(QStringLiteral("--single-query")) > 0;
    const bool trendWindow = args.removeAll(QStringLiteral("--trend")) > 0;
    const auto option = [&args](const QString& name) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args[at + 1];
        args.remove(at, 2);
        return value;
    };
    const QString trafficLog = option(QStringLiteral("--traffic-log"));
    // A line of the given URL (rtu+tcp://HOST:PORT, tcp://...) in place of
    // the virtual sensor: what answers there, or floods, is the caller's.
    const QString lineUrl = option(QStringLiteral("--port"));
    const int fillRows = option(QStringLiteral("--fill-rows")).toInt();
    const int slices = std::max(1, option(QStringLiteral("--slices")).toInt());
    const int seconds = args.size() > 0 ? args[0].toInt() : 600;
    const int baud = args.size() > 1 ? args[1].toInt() : 9600;
    const int interval = args.size() > 2 ? args[2].toInt() : 50;
    constexpr int kWarmUpSeconds = 10;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath("ports");
    QProcess sim;
    QStringList simArgs = {"--link", dir.filePath("ports/COM1"), "--baud", QString::number(baud)};
    simArgs += QString::fromLocal8Bit(qgetenv("SOAK_SIM_ARGS")).split(' ', Qt::SkipEmptyParts);
    if (latency)
        simArgs += {"--log", "--stamps"};
    if (!lineUrl.isEmpty()) {
        QFile entry(dir.filePath("ports/COM1"));
        entry.open(QIODevice::WriteOnly);
        entry.write(lineUrl.toUtf8() + '\n');
    } else
        sim.start(QStringLiteral(SENSORSIM_PATH), simArgs);
    if (lineUrl.isEmpty() && (!sim.waitForStarted() || !sim.waitForReadyRead(5000))) {
        std::fprintf(stderr, "soak: sensorsim did not start\n");
        return 1;
    }
    // The sensor's stamps of each reply's last byte (--stamps).
    std::vector<qint64> simLastByteUs;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] {
        while (sim.canReadLine()) {
            const QByteArray line = sim.readLine();
            if (line.startsWith("END "))
                simLastByteUs.push_back(line.mid(4).trimmed().toLongLong());
        }
    });
    QFile settings(dir.filePath("comm.set"));
    settings.open(QIODevice::WriteOnly);
    settings.write("1," + QByteArray::number(baud) + "\r\n");
    settings.close();

    serial::CommControl comm{serial::PortMap(dir.path()),
                             serial::TransportSources{serial::tcpLinked()}};
    CountingMessages messages;
    std::unique_ptr<ui::FrmMain> window;
    std::unique_ptr<commands::ConsolePanel> console;
    std::unique_ptr<commands::Session> headlessSession;
    commands::Panel* panel = nullptr;
    commands::Session* session = nullptr;
    if (headless) {
        console = std::make_unique<commands::ConsolePanel>();
        headlessSession =
            std::make_unique<commands::Session>(*console, comm, messages, dir.path(), dir.path());
        commands::installHandlers(*headlessSession);
        panel = console.get();
        session = headlessSession.get();
    } else {
        window = std::make_unique<ui::FrmMain>(comm, messages, dir.path(), dir.path());
        window->show();
        panel = window.get();
        session = &window->session();
    }
    std::unique_ptr<PaintClock> paintClock;
    qint64 lastChunkUs = -1;
    bool measuring = false;
    long handledWhileMeasuring = 0;
    if (latency) {
        paintClock =
            std::make_unique<PaintClock>(window.get(), control<QLineEdit>(*window, "txtValue", 0));
        QObject::connect(&comm, &serial::SerialControl::bytesArrived,
                         [&](const QByteArray&, qint64 atUs) { lastChunkUs = atUs; });
        QObject::connect(session, &commands::Session::blockReceived, [&] {
            if (measuring) {
                ++handledWhileMeasuring;
                paintClock->replyHandled(lastChunkUs);
            }
        });
    }
    session->load();
    if (!comm.portOpen()) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(comm.lastError()));
        return 1;
    }
    long fillKiB = 0;
    if (window) {
        window->workbench()->load();
        if (trendWindow)
            ui::addTrendWindow(*window->workbench());
        const auto open = [&window](const QString& name) {
            for (QToolButton* b : window->strip()->findChildren<QToolButton*>())
                if (b->text() == name)
                    b->click();
            QCoreApplication::processEvents();
        };
        if (monitorWindow)
            open(QStringLiteral("通信监视"));
        if (trendWindow)
            open(QStringLiteral("趋势"));
        if (!trafficLog.isEmpty() && !window->workbench()->startTrafficLog(trafficLog))
            return 1;
        if (fillRows > 0) {
            const long before = residentKiB();
            // As the monitor's first opening does: the rows up to the full bound.
            window->workbench()->traffic.raiseCapacity(ui::TrafficModel::kDefaultCapacity);
            fillTraffic(window->workbench()->traffic, fillRows);
            fillKiB = residentKiB() - before;
        }
    }
    if (singleQuery) {
        auto* once = window->findChild<QPushButton*>(QStringLiteral("comDoOnce"));
        const auto press = [once](int atMs) {
            QTimer::singleShot(atMs, once, &QPushButton::click);
        };
        press(1000);
        QTimer::singleShot(2500, [] { CALLGRIND_ZERO_STATS; });
        press(2600);
        QTimer::singleShot(4100, [&] {
            CALLGRIND_DUMP_STATS_AT("single query");
            std::printf("single query: %s replies counted\n",
                        qPrintable(panel->text(commands::Field::lblErrCounter)));
            app.quit();
        });
        app.exec();
        sim.terminate();
        sim.waitForFinished();
        return 0;
    }
    panel->setText(commands::Field::txtTimerSet, QString::number(interval));
    session->run([session] { commands::startPolling(*session); });

    long rssStart = 0;
    long pollsAtStart = 0;
    long repliesAtStart = 0;
    double cpuStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(kWarmUpSeconds * 1000, [&] {
        rssStart = residentKiB();
        session->resetLongestHandler();
        app.longestNs = 0;
        pollsAtStart = panel->text(commands::Field::lblCounter).toLong();
        repliesAtStart = panel->text(commands::Field::lblErrCounter).toLong();
        cpuStart = cpuSeconds();
        app.paintLog = qEnvironmentVariableIsSet("SOAK_PAINTLOG");
        wall.start();
        measuring = true;
        CALLGRIND_ZERO_STATS;
    });
    // Per slice: polls, CPU seconds and RssAnon at its end.
    struct Slice {
        long polls;
        double cpu;
        long rssAnon;
    };
    std::vector<Slice> sliceEnds;
    long rssAnonStart = 0;
    QTimer sliceTimer;
    sliceTimer.setInterval(seconds * 1000 / slices);
    QObject::connect(&sliceTimer, &QTimer::timeout, [&] {
        if (int(sliceEnds.size()) < slices)
            sliceEnds.push_back({panel->text(commands::Field::lblCounter).toLong(), cpuSeconds(),
                                 statusKiB("RssAnon:")});
    });
    QTimer::singleShot(kWarmUpSeconds * 1000, [&] {
        rssAnonStart = statusKiB("RssAnon:");
        sliceTimer.start();
    });
    long measuredPolls = 0;
    long measuredReplies = 0;
    QTimer::singleShot((kWarmUpSeconds + seconds) * 1000, [&] {
        CALLGRIND_DUMP_STATS_AT("measuring window");
        measuredPolls = panel->text(commands::Field::lblCounter).toLong() - pollsAtStart;
        measuredReplies = panel->text(commands::Field::lblErrCounter).toLong() - repliesAtStart;
        session->run([session] { commands::stopPolling(*session); });
        QTimer::singleShot(500, &app, &QCoreApplication::quit); // the last reply lands
    });
    app.exec();

    const double cpu = cpuSeconds() - cpuStart;
    const double elapsed = wall.elapsed() / 1000.0;
    // Both counters start at 1 when polling starts.
    const long polls = panel->text(commands::Field::lblCounter).toLong() - 1;
    const long replies = panel->text(commands::Field::lblErrCounter).toLong() - 1;
    std::printf("soak: %s%s%s%s, %d s at %d baud, poll every %d ms (after %d s warm-up)\n",
                headless ? "headless session" : "window",
                monitorWindow ? ", traffic monitor open" : "", trendWindow ? ", trend open" : "",
                trafficLog.isEmpty() ? "" : ", traffic log on", seconds, baud, interval,
                kWarmUpSeconds);
    std::printf("polls sent      %ld\n", polls);
    std::printf("replies counted %ld\n", replies);
    std::printf("replies lost    %ld\n", polls - replies);
    std::printf("resident memory %ld KiB at start, %ld KiB at end\n", rssStart, residentKiB());
    std::printf("CPU share       %.3f %% of a core\n", 100.0 * cpu / elapsed);
    std::printf("CPU per poll    %.3f ms\n",
                polls > 0 ? 1000.0 * cpu / (polls + 1 - pollsAtStart) : 0.0);
    std::printf("measured polls  %ld, %ld replies\n", measuredPolls, measuredReplies);
    std::printf("longest handler %.2f ms\n", session->longestHandlerMs());
    std::printf("longest event   %.2f ms\n", app.longestNs / 1e6);
    if (fillRows > 0)
        std::printf("monitor rows    %d (%d kept, %lld dropped): %+ld KiB resident\n", fillRows,
                    window->workbench()->traffic.rowCount(),
                    static_cast<long long>(window->workbench()->traffic.dropped()), fillKiB);
    std::printf("message boxes   %d\n", messages.shown);
    if (slices > 1) {
        long polls0 = pollsAtStart;
        double cpu0 = cpuStart;
        long rss0 = rssAnonStart;
        for (std::size_t i = 0; i < sliceEnds.size(); ++i) {
            const Slice& e = sliceEnds[i];
            std::printf("slice %zu         %ld polls, CPU per poll %.3f ms, RssAnon %+ld KiB\n",
                        i + 1, e.polls - polls0,
                        e.polls > polls0 ? 1000.0 * (e.cpu - cpu0) / double(e.polls - polls0) : 0.0,
                        e.rssAnon - rss0);
            polls0 = e.polls;
            cpu0 = e.cpu;
            rss0 = e.rssAnon;
        }
        std::printf("RssAnon growth  %+ld KiB over the measuring window\n",
                    (sliceEnds.empty() ? rssAnonStart : sliceEnds.back().rssAnon) - rssAnonStart);
    }
    if (paintClock) {
        std::vector<double> fromTap, fromSim;
        for (const auto& [tapUs, paintedUs] : paintClock->samples) {
            fromTap.push_back((paintedUs - tapUs) / 1000.0);
            // The sensor's last write before the tool read the last byte; the
            // reader may stamp a few microseconds before the writer does,
            // replies are at least a poll interval apart.
            const auto after =
                std::upper_bound(simLastByteUs.begin(), simLastByteUs.end(), tapUs + 1000);
            if (after != simLastByteUs.begin())
                fromSim.push_back((paintedUs - *std::prev(after)) / 1000.0);
        }
        const auto [tapMedian, tapP99] = medianP99(fromTap);
        const auto [simMedian, simP99] = medianP99(fromSim);
        std::printf("latency samples %zu of %ld replies (platform %s)\n", fromTap.size(),
                    handledWhileMeasuring, qPrintable(QGuiApplication::platformName()));
        std::printf("latency tap     median %.3f ms p99 %.3f ms\n", tapMedian, tapP99);
        std::printf("latency sensor  median %.3f ms p99 %.3f ms\n", simMedian, simP99);
    }
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
