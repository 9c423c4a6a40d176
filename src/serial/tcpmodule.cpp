// SPDX-License-Identifier: GPL-3.0-or-later
// The module sensortool-tcp: the transport of a line over TCP and Qt Network,
// loaded by the window at its first opening over TCP (tcpfactory.cpp). It
// exports this one function; its copies of the transport's base class and of
// the core stay hidden inside.
#include "tcptransport.h"

// Named by serial::kTcpModuleFactory.
extern "C" Q_DECL_EXPORT serial::Transport* sensortool_tcp_transport(const serial::LineUrl* url) {
    return new serial::TcpTransport(*url);
}
