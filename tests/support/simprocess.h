#pragma once

#include <memory>
#include <QProcess>
#include <QStringList>

// Starts a sensor linked as ports/COM1 in programDir and writes comm.set
// "1,9600" beside it, as the live fixtures need; false with a reason if
// either fails.
class SimProcess;
bool startSimAtCom1(const QString& programDir, const QStringList& simArgs,
                    std::unique_ptr<SimProcess>* sim, QString* why);

// sensorsim in a process of its own, linked as ports/COMn in a program
// directory, the way a user points the tool at a device.
class SimProcess {
public:
    SimProcess(const QString& programDir, int port, const QStringList& args);
    ~SimProcess();

    bool isRunning() const { return m_ok && m_proc.state() == QProcess::Running; }
    QString device() const { return m_device; }
    qint64 processId() const { return m_proc.processId(); }
    // Everything the sensor logged (with --log) until now.
    QString log();
    // Ends the sensor at once; its side of the line closes as a pulled cable would.
    void kill();

private:
    QProcess m_proc;
    QString m_device;
    QString m_log;
    bool m_ok = false;
};
