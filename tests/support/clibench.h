// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "simprocess.h"

#include <QProcess>
#include <QTemporaryDir>

// One finished run of a program: its exit code (-1 when it crashed or did
// not finish) and what it printed.
struct CliRun {
    bool finished = false;
    int code = -1;
    QString out, err;
};

inline CliRun finishedRun(QProcess& p, int timeoutMs) {
    CliRun r;
    r.finished = p.waitForFinished(timeoutMs);
    r.code = p.exitStatus() == QProcess::NormalExit && r.finished ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A sensor of its own in a folder of its own, named by its path, and the
// command-line tool run against it.
class CliBench {
public:
    CliBench(QString cli, const QStringList& simArgs)
        : m_cli(std::move(cli)), m_sim(m_dir.path(), 1, simArgs) {}
    bool ok() const { return m_sim.isRunning(); }
    QString port() const { return m_dir.filePath(QStringLiteral("ports/COM1")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    SimProcess& sim() { return m_sim; }
    QStringList args(const QStringList& more) const { return QStringList{"--port", port()} + more; }
    // Starts the tool on the sensor and returns at once.
    void start(QProcess& p, const QStringList& more) const { p.start(m_cli, args(more)); }
    CliRun run(const QStringList& more, int timeoutMs = 30000) const {
        QProcess p;
        start(p, more);
        return finishedRun(p, timeoutMs);
    }

private:
    QString m_cli;
    QTemporaryDir m_dir;
    SimProcess m_sim;
};
