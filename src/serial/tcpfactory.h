// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lineurl.h"
#include "transport.h"

#include <functional>
#include <memory>
#include <QStringList>

namespace serial {

// Makes the transport of a line over TCP; nothing, with error saying why,
// where the program has none to give (its module missing). The program
// chooses: the command line links the transport (tcpLinked(), tcptransport.h),
// the window loads it with Qt Network from the module sensortool-tcp on the
// first opening over TCP (tcpModule()), so that a run on a serial port never
// maps Qt Network.
using TcpTransportFactory =
    std::function<std::unique_ptr<Transport>(const LineUrl& url, QString* error)>;

// The module's one exported function (tcptransport.cpp, which the programs
// that link the transport call directly), and its type.
inline constexpr char kTcpModuleFactory[] = "sensortool_tcp_transport";
using TcpModuleFactory = Transport* (*)(const LineUrl* url);

// The transports of the module, loaded from the first of paths that has it
// at the first call; a failed load is tried again at the next call.
TcpTransportFactory tcpModule(QStringList paths);
// Where the window looks for the module (see modulePaths()).
QStringList tcpModulePaths(const QString& programDir);

} // namespace serial
