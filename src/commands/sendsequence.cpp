#include "sendsequence.h"

#include "branding.h"
#include "ui/frmmain.h"

namespace commands {

void prepareReceive(serial::SerialControl& comm) {
    comm.setInBufferCount(0);
    comm.setInputLen(0);
    comm.setInputMode(serial::kInputModeBinary);
    comm.setRThreshold(0);
}

void closeFrame(ui::FrmMain& w, core::Frame& frame) {
    w.Crc16(frame, 5);
    frame[6] = static_cast<std::uint8_t>(w.HiByte);
    frame[7] = w.LoByte;
}

QByteArray bytesOf(const core::Frame& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.data()), frame.size());
}

void tell(ui::FrmMain& w, const QString& text) {
    w.messages.show(text, QString::fromUtf8(branding::kAppTitle), ui::MessageIcon::None);
}

} // namespace commands
