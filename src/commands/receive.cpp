#include "receive.h"

#include "core/hextext.h"
#include "core/reply.h"
#include "ui/frmmain.h"

#include <limits>

namespace commands {

namespace {

void count(ui::FrmMain& w) {
    if (w.RecCount < std::numeric_limits<std::int32_t>::max())
        ++w.RecCount;
    w.lblErrCounter->setText(QString::number(w.RecCount));
}

} // namespace

void onComm(ui::FrmMain& w, int commEvent) {
    count(w);
    if (commEvent != serial::kEvReceive) {
        if (commEvent == serial::kEvPortLost)
            w.showPortReason(w.MSComm1.lastError());
        return;
    }
    const QByteArray block = w.MSComm1.input();
    w.MSComm1.setInBufferCount(0);
    // An earlier event may already have taken the bytes.
    if (block.isEmpty())
        return;

    w.txtState->setPlainText(core::receiveDump(block));
    const core::ReplyEffects fx = core::decodeBlock(block, w.RecKind, w.RecLength, w.ParamIndex);
    for (int i = 0; i < fx.errorReadings; ++i)
        count(w);
    for (int k = 0; k < core::kValueBoxes; ++k) {
        if (const auto& text = fx.values[static_cast<size_t>(k)]) {
            ui::FrmMain::setText(w.txtValue[k], *text);
            ui::FrmMain::setTextColor(w.txtValue[k], Qt::black);
        }
    }
    if (fx.resetReceive) {
        w.MSComm1.setInBufferCount(0);
        w.MSComm1.setInputLen(0);
        w.MSComm1.setInputMode(serial::kInputModeBinary);
    }
    if (fx.parameter)
        w.txtsetValue[w.ParamIndex]->setText(*fx.parameter);
    if (fx.address) {
        w.txtSetID[0]->setText(*fx.address);
        w.txtStationID->setText(*fx.address);
    }
    w.imgConnected->raise();
}

} // namespace commands
