// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

#include "commands/exchanger.h"
#include "commands/journalfile.h"
#include "commands/monitor.h"
#include "commands/trafficlogfile.h"
#include "serial/lineengine.h"
#include "serial/portmap.h"
#include "serial/serialcontrol.h"

#include <memory>

namespace cli {

// Where the window keeps comm.set and ports/: beside a portable copy, in the
// configuration folder of an installed one.
QString settingsDirectory(const QString& programDir);

// The reading an exchange gave, timed now.
inline core::Reading readingNow(const commands::ExchangeOutcome& o) {
    return core::readingOf(o.result, QDateTime::currentDateTime());
}

// The line a command talks on: the port the global options name (or
// comm.set), opened with their settings, its monitor, the one queue that writes it and
// the command's client of it, and the traffic log. Every command but `ports`
// runs on one.
class Line {
public:
    Line(const Options& options, QString programDir);
    ~Line();

    // Exit::Ok, or the code after saying on standard error why the line did
    // not open.
    Exit open();

    commands::Exchanger& exchanger() { return *m_exchanger; }
    commands::Monitor& monitor() { return *m_monitor; }
    serial::SerialControl& comm() { return *m_comm; }
    // The port as the user named it (or comm.set did).
    const QString& portName() const { return m_portName; }

    // A measurement read (MeasurementReadOptions::frame()).
    core::Task<commands::ExchangeOutcome> measure(core::Frame request);
    // The read of parameter `parameter` (0..2) of a station.
    core::Task<commands::ExchangeOutcome> readParameter(int station, int parameter);
    // The exit code of an exchange that did not give a clean reply, after
    // saying why on standard error.
    Exit failure(const commands::ExchangeOutcome& o, const QString& what);

    // For the commands that ride out a lost line (poll, listen): each loss
    // of the line and each return said once on standard error and noted in
    // the traffic log.
    void tellLineState();

    // An output beside standard output (the CSV file, the traffic log)
    // stopped on an error, said when it happened.
    void outputStopped() { m_outputFailed = true; }
    bool outputFailed() const { return m_outputFailed; }

    // Where comm.set, ports/ and the commissioning journal are.
    QString settingsDir() const;
    // An entry of the commissioning journal, made now on this line's port.
    core::JournalEntry journalEntry(core::JournalKind kind, int address) const;
    // Appends it to the journal; a journal that cannot be written is said on
    // standard error and the command's result stands.
    void journal(const core::JournalEntry& entry);

private:
    // The control of the port named, over the transport its entry (the
    // device path, the URL, or what the port list's COMn stands for) chooses.
    std::unique_ptr<serial::SerialControl> makeControl(std::unique_ptr<serial::PortMap> map) const;

    const Options& m_o;
    QString m_programDir;
    QString m_portName;
    std::unique_ptr<serial::SerialControl> m_comm;
    // The one writer on the line; the exchanger is its client.
    std::unique_ptr<serial::LineEngine> m_queue;
    std::unique_ptr<commands::Monitor> m_monitor;
    std::unique_ptr<commands::Exchanger> m_exchanger;
    commands::TrafficLogFile m_log;
    bool m_outputFailed = false;
};

} // namespace cli
