// Soak benchmark: the real window (or, with --headless, the session on a
// console panel, no widgets) polls sensorsim at 50 ms over a pty for a given
// time and reports polls, replies, losses, memory and CPU.
// Usage: soak [--headless] [--monitor] [--traffic-log FILE] [--fill-rows N]
//             [seconds=600] [baud=9600] [interval-ms=50]
//   --monitor       the traffic monitor window open throughout
//   --traffic-log   the traffic log written to FILE
//   --fill-rows N   N frames put into the traffic monitor before the soak;
//                   prints the resident memory they take
// SOAK_SIM_ARGS adds options to sensorsim (faults, --no-pacing).
#include "commands/consolepanel.h"
#include "commands/measurement.h"
#include "serial/qserialcontrol.h"
#include "ui/frmmain.h"
#include "ui/messages.h"
#include "ui/strip.h"
#include "ui/trafficwindow.h"
#include "ui/workbench.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <sys/resource.h>

namespace {

class CountingMessages : public ui::MessageBoxes {
public:
    int shown = 0;
    void show(const QString& text, const QString&, ui::MessageIcon) override {
        ++shown;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

long residentKiB() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Times every event delivered from the main event loop: the longest is the
// longest time the window did not respond, whatever handled it.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool headless = args.removeAll(QStringLiteral("--headless")) > 0;
    const bool monitorWindow = args.removeAll(QStringLiteral("--monitor")) > 0;
    const auto option = [&args](const QString& name) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args[at + 1];
        args.remove(at, 2);
        return value;
    };
    const QString trafficLog = option(QStringLiteral("--traffic-log"));
    const int fillRows = option(QStringLiteral("--fill-rows")).toInt();
    const int seconds = args.size() > 0 ? args[0].toInt() : 600;
    const int baud = args.size() > 1 ? args[1].toInt() : 9600;
    const int interval = args.size() > 2 ? args[2].toInt() : 50;
    constexpr int kWarmUpSeconds = 10;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath("ports");
    QProcess sim;
    QStringList simArgs = {"--link", dir.filePath("ports/COM1"), "--baud", QString::number(baud)};
    simArgs += QString::fromLocal8Bit(qgetenv("SOAK_SIM_ARGS")).split(' ', Qt::SkipEmptyParts);
    sim.start(QStringLiteral(SENSORSIM_PATH), simArgs);
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "soak: sensorsim did not start\n");
        return 1;
    }
    QFile settings(dir.filePath("comm.set"));
    settings.open(QIODevice::WriteOnly);
    settings.write("1," + QByteArray::number(baud) + "\r\n");
    settings.close();

    serial::QSerialControl comm{serial::PortMap(dir.path())};
    CountingMessages messages;
    std::unique_ptr<ui::FrmMain> window;
    std::unique_ptr<commands::ConsolePanel> console;
    std::unique_ptr<commands::Session> headlessSession;
    commands::Panel* panel = nullptr;
    commands::Session* session = nullptr;
    if (headless) {
        console = std::make_unique<commands::ConsolePanel>();
        headlessSession = std::make_unique<commands::Session>(*console, comm, messages, dir.path());
        panel = console.get();
        session = headlessSession.get();
    } else {
        window = std::make_unique<ui::FrmMain>(comm, messages, dir.path());
        window->show();
        panel = window.get();
        session = &window->session;
    }
    session->load();
    if (!comm.portOpen()) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(comm.lastError()));
        return 1;
    }
    long fillKiB = 0;
    if (window) {
        window->workbench->load();
        if (monitorWindow) {
            for (QToolButton* b : window->strip->findChildren<QToolButton*>())
                if (b->text() == QStringLiteral("通信监视"))
                    b->click();
            QCoreApplication::processEvents();
        }
        if (!trafficLog.isEmpty() && !window->workbench->startTrafficLog(trafficLog))
            return 1;
        if (fillRows > 0) {
            const long before = residentKiB();
            fillTraffic(window->workbench->traffic, fillRows);
            fillKiB = residentKiB() - before;
        }
    }
    panel->setText(commands::Field::txtTimerSet, QString::number(interval));
    session->run([session] { commands::startPolling(*session); });

    long rssStart = 0;
    long pollsAtStart = 0;
    double cpuStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(kWarmUpSeconds * 1000, [&] {
        rssStart = residentKiB();
        session->resetLongestHandler();
        app.longestNs = 0;
        pollsAtStart = panel->text(commands::Field::lblCounter).toLong();
        cpuStart = cpuSeconds();
        wall.start();
    });
    QTimer::singleShot((kWarmUpSeconds + seconds) * 1000, [&] {
        session->run([session] { commands::stopPolling(*session); });
        QTimer::singleShot(500, &app, &QCoreApplication::quit); // the last reply lands
    });
    app.exec();

    const double cpu = cpuSeconds() - cpuStart;
    const double elapsed = wall.elapsed() / 1000.0;
    // Both counters start at 1 when polling starts.
    const long polls = panel->text(commands::Field::lblCounter).toLong() - 1;
    const long replies = panel->text(commands::Field::lblErrCounter).toLong() - 1;
    std::printf(
        "soak: %s%s%s, %d s at %d baud, poll every %d ms (after %d s warm-up)\n",
        headless ? "headless session" : "window", monitorWindow ? ", traffic monitor open" : "",
        trafficLog.isEmpty() ? "" : ", traffic log on", seconds, baud, interval, kWarmUpSeconds);
    std::printf("polls sent      %ld\n", polls);
    std::printf("replies counted %ld\n", replies);
    std::printf("replies lost    %ld\n", polls - replies);
    std::printf("resident memory %ld KiB at start, %ld KiB at end\n", rssStart, residentKiB());
    std::printf("CPU share       %.3f %% of a core\n", 100.0 * cpu / elapsed);
    std::printf("CPU per poll    %.3f ms\n",
                polls > 0 ? 1000.0 * cpu / (polls + 1 - pollsAtStart) : 0.0);
    std::printf("longest handler %.2f ms\n", session->longestHandlerMs());
    std::printf("longest event   %.2f ms\n", app.longestNs / 1e6);
    if (fillRows > 0)
        std::printf("monitor rows    %d (%d kept, %lld dropped): %+ld KiB resident\n", fillRows,
                    window->workbench->traffic.rowCount(),
                    static_cast<long long>(window->workbench->traffic.dropped()), fillKiB);
    std::printf("message boxes   %d\n", messages.shown);
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
