/*
 * Runs the simulator as a child process whose first output line names its device; what it prints
 * later gathers in the log. The constructor reports no error itself: a failed start leaves m_ok
 * false, which isRunning() shows. startSimAtCom1() builds on that and adds the settings file that
 * points the program at port 1.
 */
#include "simprocess.h"

#include "peerlifetime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef SENSORSIM_PATH
#error "SENSORSIM_PATH must name the sensorsim binary"
#endif

SimProcess::SimProcess(const QString& programDir, int port, const QStringList& args) {
    QDir(programDir).mkpath("ports");
    const QString link = QDir(programDir).filePath(QStringLiteral("ports/COM%1").arg(port));
    m_proc.setProgram(QStringLiteral(SENSORSIM_PATH));
    // Given after the defaults, so that `args` can override them.
    m_proc.setArguments(QStringList{"--link", link, "--hup-timeout", "60"} + args);
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTest(m_proc);
    m_proc.start();
    if (!m_proc.waitForStarted(5000))
        return;
    // Ends at the first full line, or when a wait of 5 s brings nothing or the process exits.
    while (!m_proc.canReadLine() && m_proc.waitForReadyRead(5000)) {
    }
    m_device = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
    m_ok = !m_device.isEmpty() && QFileInfo(link).isSymLink();
}

SimProcess::~SimProcess() {
    // A polite end comes first, so that the simulator can remove its link; SIGKILL follows after 3
    // s.
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.terminate();
        if (!m_proc.waitForFinished(3000))
            m_proc.kill();
        m_proc.waitForFinished(1000);
    }
}

QString SimProcess::log() {
    m_log += QString::fromLocal8Bit(m_proc.readAllStandardOutput());
    return m_log;
}

void SimProcess::kill() {
    m_proc.kill();
    m_proc.waitForFinished(3000);
}

bool startSimAtCom1(const QString& programDir, const QStringList& simArgs,
                    std::unique_ptr<SimProcess>* sim, QString* why) {
    // The old simulator must end before the new one starts, because both use the link ports/COM1.
    // Assignment alone would destroy it only after the new one was built.
    sim->reset();
    *sim = std::make_unique<SimProcess>(programDir, 1, simArgs);
    if (!(*sim)->isRunning()) {
        *why = "sensorsim did not start";
        return false;
    }
    QFile f(QDir(programDir).filePath("comm.set"));
    if (!f.open(QIODevice::WriteOnly) || f.write("1,9600\r\n") != 8) {
        *why = "cannot write comm.set";
        return false;
    }
    return true;
}
