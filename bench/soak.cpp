// Soak benchmark: the real window (or, with --headless, the session on a
// console panel, no widgets) polls sensorsim at 50 ms over a pty for a given
// time and reports polls, replies, losses, memory and CPU.
// Usage: soak [--headless] [seconds=600] [baud=9600] [interval-ms=50]
// SOAK_SIM_ARGS adds options to sensorsim (faults, --no-pacing).
#include "commands/consolepanel.h"
#include "commands/measurement.h"
#include "serial/qserialcontrol.h"
#include "ui/frmmain.h"
#include "ui/messages.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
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

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool headless = args.removeAll(QStringLiteral("--headless")) > 0;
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
    panel->setText(commands::Field::txtTimerSet, QString::number(interval));
    session->run([session] { commands::startPolling(*session); });

    long rssStart = 0;
    long pollsAtStart = 0;
    double cpuStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(kWarmUpSeconds * 1000, [&] {
        rssStart = residentKiB();
        session->resetLongestHandler();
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
    std::printf("soak: %s, %d s at %d baud, poll every %d ms (after %d s warm-up)\n",
                headless ? "headless session" : "window", seconds, baud, interval, kWarmUpSeconds);
    std::printf("polls sent      %ld\n", polls);
    std::printf("replies counted %ld\n", replies);
    std::printf("replies lost    %ld\n", polls - replies);
    std::printf("resident memory %ld KiB at start, %ld KiB at end\n", rssStart, residentKiB());
    std::printf("CPU share       %.3f %% of a core\n", 100.0 * cpu / elapsed);
    std::printf("CPU per poll    %.3f ms\n",
                polls > 0 ? 1000.0 * cpu / (polls + 1 - pollsAtStart) : 0.0);
    std::printf("longest handler %.2f ms\n", session->longestHandlerMs());
    std::printf("message boxes   %d\n", messages.shown);
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
