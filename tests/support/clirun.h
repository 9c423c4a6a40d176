// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// sensortool-cli run as a script runs it, against sensorsim on a
// pseudo-terminal: its output, its exit code and what the sensor heard.
// The including target defines SENSORTOOL_CLI_PATH.

#include "peerlifetime.h"
#include "simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#ifndef SENSORTOOL_CLI_PATH
#error "SENSORTOOL_CLI_PATH must name the sensortool-cli binary"
#endif

inline const QString kCli = QStringLiteral(SENSORTOOL_CLI_PATH);

struct Run {
    bool finished = false;
    int code = -1; // -1 when the program did not end normally (a signal, or still running)
    QString out, err;
};

// Waits up to timeoutMs for a started program and collects what it said.
inline Run finish(QProcess& p, int timeoutMs = 30000) {
    Run r;
    r.finished = p.waitForFinished(timeoutMs);
    r.code = r.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline Run runCli(const QStringList& args, const QString& program = kCli,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    endWithTest(p);
    p.setProcessEnvironment(env);
    p.start(program, args);
    return finish(p);
}

inline QStringList lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

inline QJsonObject jsonLine(const QString& line) {
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

// Request lines the sensor logged (with --log).
inline QStringList requestsLogged(SimProcess& sim) {
    QStringList rx;
    for (const QString& l : lines(sim.log()))
        if (l.startsWith(u"RX "))
            rx << l.mid(3);
    return rx;
}

// A sensor of its own in a folder of its own; the tests name it by its path.
class Bench {
public:
    explicit Bench(const QStringList& simArgs) : m_sim(m_dir.path(), 1, simArgs) {}
    bool ok() const { return m_sim.isRunning(); }
    QString port() const { return m_dir.filePath(QStringLiteral("ports/COM1")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    SimProcess& sim() { return m_sim; }
    QStringList args(const QStringList& more) const { return QStringList{"--port", port()} + more; }
    Run run(const QStringList& more) { return runCli(args(more)); }
    // Starts the tool on the sensor and returns at once.
    void start(QProcess& p, const QStringList& more) const {
        endWithTest(p);
        p.start(kCli, args(more));
    }

private:
    QTemporaryDir m_dir;
    SimProcess m_sim;
};
