#pragma once

#include "core/frames.h"
#include "core/requests.h"

#include <QByteArray>
#include <QString>

namespace serial {
class SerialControl;
}

namespace commands {

class Session;

// Empties the receive side: discard buffered bytes, a read takes the whole
// buffer, binary input. Failures are ignored: on a closed port these do
// nothing. Every re-arm of the receive side starts with it.
void clearReceive(serial::SerialControl& comm);

// Empties the receive side and disarms the receive event while a request is
// made (clearReceive, then no threshold).
void prepareReceive(serial::SerialControl& comm);

// Checksums bytes 0..5 through Crc16 and sets bytes 6 and 7 (low CRC byte first).
void closeFrame(Session& s, core::Frame& frame);

using core::bytesOf;

// The send sequence of the two queries (measurements, a parameter), which
// test the port first: a closed port shows the port message and the red lamp,
// clears PortReady and sends nothing. Otherwise the yellow lamp shows, the
// frame is checksummed, RecLength and the receive threshold are set, then
// RecKind, the frame is written and its echo shown. Every step may fail.
void sendQuery(Session& s, core::RequestKind kind, core::Frame frame);

// The send sequence of the write and address commands: RecKind is recorded,
// the echo and the receive dump are emptied and the receive side disarmed,
// the frame is checksummed, RecLength, the echo and the threshold are set;
// then the echo is shown and the frame goes out with the green lamp, or, on
// a closed port, nothing goes out and the red lamp shows.
void sendCommand(Session& s, core::RequestKind kind, core::Frame frame);

inline constexpr const char* kPortClosedMessage =
    QT_TRANSLATE_NOOP("commands", "打开串口出错，请确定串口是否已被占用");

} // namespace commands
