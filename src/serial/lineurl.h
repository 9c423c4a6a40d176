// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QLatin1StringView>
#include <QString>

namespace serial {

// Where a line over TCP leads, and how its frames travel:
//   rtu+tcp://HOST:PORT  the RTU bytes as they are, over a raw connection (a
//                        serial device server in transparent mode)
//   tcp://HOST:PORT      Modbus TCP: each request an MBAP frame (a Modbus TCP
//                        gateway)
// Parsing needs Qt Core alone: the port map, the session and the command line
// read these addresses without the TCP transport (tcptransport.h).
struct LineUrl {
    enum class Framing { Rtu, Mbap };
    Framing framing = Framing::Mbap;
    QString host;
    quint16 port = 0;

    friend bool operator==(const LineUrl&, const LineUrl&) = default;
};

// How the two URLs start, in any case.
inline constexpr QLatin1StringView kRtuOverTcpPrefix{"rtu+tcp://"};
inline constexpr QLatin1StringView kModbusTcpPrefix{"tcp://"};

// Nothing unless text is one of the two URLs with a host and a port 1..65535.
std::optional<LineUrl> parseLineUrl(const QString& text);
// True for text that starts as one of the two URLs, well formed or not: a
// port entry that names a line by its URL, not a device.
bool looksLikeLineUrl(const QString& text);

} // namespace serial
