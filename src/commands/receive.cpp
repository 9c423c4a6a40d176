#include "receive.h"

#include "core/hextext.h"
#include "core/reply.h"
#include "sendsequence.h"
#include "session.h"

#include <limits>

namespace commands {

namespace {

void count(Session& s) {
    if (s.RecCount < std::numeric_limits<std::int32_t>::max())
        ++s.RecCount;
    s.panel.setText(Field::lblErrCounter, QString::number(s.RecCount));
}

} // namespace

void onComm(Session& s, int commEvent) {
    count(s);
    if (commEvent != serial::kEvReceive) {
        if (commEvent == serial::kEvPortLost) {
            s.panel.showPortReason(s.MSComm1.lastError());
            emit s.portLost(s.MSComm1.lastError());
        }
        return;
    }
    const QByteArray block = s.MSComm1.input();
    s.MSComm1.setInBufferCount(0);
    // An earlier event may already have taken the bytes.
    if (block.isEmpty())
        return;

    Panel& p = s.panel;
    p.setText(Field::txtState, core::receiveDump(block));
    const core::ReplyEffects fx = core::decodeBlock(block, s.RecKind, s.RecLength, s.ParamIndex);
    for (int i = 0; i < fx.errorReadings; ++i)
        count(s);
    for (int k = 0; k < core::kValueBoxes; ++k) {
        if (const auto& text = fx.values[static_cast<size_t>(k)]) {
            p.setText(txtValue(k), *text);
            p.setTextColour(txtValue(k), TextColour::Black);
        }
    }
    if (fx.resetReceive)
        clearReceive(s.MSComm1);
    if (fx.parameter) {
        p.setText(txtsetValue(s.ParamIndex), *fx.parameter);
        emit s.parameterRead(s.ParamIndex, *fx.parameter);
    }
    if (fx.address) {
        p.setText(txtSetID(0), *fx.address);
        p.setText(Field::txtStationID, *fx.address);
        emit s.addressRead(*fx.address);
    }
    p.raise(Indicator::imgConnected);
    emit s.blockReceived(block);
}

} // namespace commands
