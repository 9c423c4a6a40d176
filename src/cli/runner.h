// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "options.h"

#include "commands/exchanger.h"
#include "commands/linequeue.h"
#include "commands/monitor.h"
#include "commands/trafficlogfile.h"
#include "serial/portmap.h"
#include "serial/serialcontrol.h"

#include <memory>

namespace cli {

class Interrupts;

// One run of a command: opens the line, runs the command on the exchange
// path and gives the exit code.
class Runner {
public:
    Runner(Options options, QString programDir, Interrupts& interrupts);
    ~Runner();

    int run();

private:
    // The command's own exit code, before the outputs are looked at.
    int runCommand();
    QString settingsDirectory() const;
    int openLine();
    // The control for the port named: a line over TCP for a URL, else the
    // port list's control (whose COMn may stand for a line over TCP too).
    std::unique_ptr<serial::SerialControl> makeControl(std::unique_ptr<serial::PortMap> map) const;
    int ports();
    int read();
    // read with a list of stations: each station once.
    int readStations();
    int poll();
    int listen();
    int paramGet();
    int paramSet();
    int addressGet();
    int addressSet();
    int scan();
    int record();
    // Renders the record's PDF from its JSON file: false with the reason.
    bool renderPdf(QString* error) const;

    // The stations --addr named, or the one station.
    QList<int> stationsAddressed() const;
    commands::ExchangeOutcome measure(int station);
    // The measurement read of a station, checksum bytes still 0.
    core::Frame measurementFrame(int station) const;
    commands::ExchangeOutcome readParameter(int station);
    // The exit code of an exchange that did not give a clean reply, after
    // saying why on standard error.
    int failure(const commands::ExchangeOutcome& o, const QString& what);

    Options m_o;
    QString m_programDir;
    Interrupts& m_interrupts;
    QString m_portName; // as the user named it (or comm.set did)
    std::unique_ptr<serial::SerialControl> m_comm;
    std::unique_ptr<commands::Monitor> m_monitor;
    // The one writer on the line; the exchanger is its client.
    std::unique_ptr<commands::LineQueue> m_queue;
    std::unique_ptr<commands::Exchanger> m_exchanger;
    commands::TrafficLogFile m_log;
    bool m_outputFailed = false; // the CSV file or the traffic log stopped on an error
};

} // namespace cli
