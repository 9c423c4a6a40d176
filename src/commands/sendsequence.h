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

// A modal box with no title of its own: the application title shows.
void tell(ui::FrmMain& w, const QString& text);

inline const QString kPortClosedMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");

} // namespace commands
