#include "sendsequence.h"

#include "core/hextext.h"
#include "session.h"

#include <QCoreApplication>

namespace commands {

void clearReceive(serial::SerialControl& comm) {
    comm.setInBufferCount(0);
    comm.setInputLen(0);
    comm.setInputMode(serial::kInputModeBinary);
}

void prepareReceive(serial::SerialControl& comm) {
    clearReceive(comm);
    comm.setRThreshold(0);
}

void closeFrame(Session& s, core::Frame& frame) {
    s.Crc16(frame, 5);
    frame[6] = static_cast<std::uint8_t>(s.HiByte);
    frame[7] = s.LoByte;
}

namespace {

void write(Session& s, core::RequestKind kind, const core::Frame& frame) {
    if (s.MSComm1.output(bytesOf(frame)))
        emit s.requestWritten(kind, frame);
    else
        emit s.requestRefused(kind, frame);
}

} // namespace

void sendQuery(Session& s, core::RequestKind kind, core::Frame frame) {
    if (!s.MSComm1.portOpen()) {
        s.tell(QCoreApplication::translate("commands", kPortClosedMessage));
        s.panel.raise(Indicator::imgNotConnected);
        s.PortReady = false;
        return;
    }
    s.panel.raise(Indicator::ImgYellow);
    prepareReceive(s.MSComm1);
    closeFrame(s, frame);
    s.RecLength = core::recLengthFor(kind, frame);
    s.MSComm1.setRThreshold(core::thresholdFor(kind, frame));
    s.RecKind = core::requestInfo(kind).replyKind;
    write(s, kind, frame);
    s.CmdText = core::requestEcho(frame);
    s.panel.setText(Field::txtCommand, s.CmdText);
}

void sendCommand(Session& s, core::RequestKind kind, core::Frame frame) {
    s.RecKind = core::requestInfo(kind).replyKind;
    s.CmdText.clear();
    s.panel.setText(Field::txtState, QString());
    prepareReceive(s.MSComm1);
    closeFrame(s, frame);
    s.RecLength = core::recLengthFor(kind, frame);
    s.CmdText = core::requestEcho(frame);
    s.MSComm1.setRThreshold(core::thresholdFor(kind, frame));
    s.panel.setText(Field::txtCommand, s.CmdText);
    if (s.MSComm1.portOpen()) {
        s.panel.raise(Indicator::imgConnected);
        write(s, kind, frame);
    } else {
        s.panel.raise(Indicator::imgNotConnected);
    }
}

} // namespace commands
