#include "sendsequence.h"

#include "core/hextext.h"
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

void sendQuery(ui::FrmMain& w, core::Frame frame, std::int16_t recLength, std::int16_t recKind) {
    if (!w.MSComm1.portOpen()) {
        w.tell(kPortClosedMessage);
        w.imgNotConnected->raise();
        w.PortReady = false;
        return;
    }
    w.ImgYellow->raise();
    prepareReceive(w.MSComm1);
    closeFrame(w, frame);
    w.RecLength = recLength;
    w.MSComm1.setRThreshold(w.RecLength);
    w.RecKind = recKind;
    w.MSComm1.output(bytesOf(frame));
    w.CmdText = core::requestEcho(frame);
    ui::FrmMain::setText(w.txtCommand, w.CmdText);
}

void showEchoAndSend(ui::FrmMain& w, const core::Frame& frame) {
    ui::FrmMain::setText(w.txtCommand, w.CmdText);
    if (w.MSComm1.portOpen()) {
        w.imgConnected->raise();
        w.MSComm1.output(bytesOf(frame));
    } else {
        w.imgNotConnected->raise();
    }
}

} // namespace commands
