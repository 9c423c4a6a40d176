#pragma once

#include "core/frames.h"

#include <QByteArray>
#include <QString>

namespace ui {
class FrmMain;
}
namespace serial {
class SerialControl;
}

namespace commands {

// Empties the receive side and disarms the receive event while a request is
// made: discard buffered bytes, a read takes the whole buffer, binary input,
// no threshold. Failures are ignored: on a closed port these do nothing.
void prepareReceive(serial::SerialControl& comm);

// Checksums bytes 0..5 through Crc16 and sets bytes 6 and 7 (low CRC byte first).
void closeFrame(ui::FrmMain& w, core::Frame& frame);

QByteArray bytesOf(const core::Frame& frame);

// The send sequence of the two queries (measurements, a parameter), which
// test the port first: a closed port shows the port message and the red lamp,
// clears PortReady and sends nothing. Otherwise the yellow lamp shows, the
// frame is checksummed, RecLength and the receive threshold are set, then
// RecKind, the frame is written and its echo shown. Every step may fail.
void sendQuery(ui::FrmMain& w, core::Frame frame, std::int16_t recLength, std::int16_t recKind);

// The end of the send sequence of the write and address commands: the echo
// is shown, then the frame goes out with the green lamp, or, on a closed
// port, nothing goes out and the red lamp shows.
void showEchoAndSend(ui::FrmMain& w, const core::Frame& frame);

inline const QString kPortClosedMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");

} // namespace commands
