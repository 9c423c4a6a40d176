#include "address.h"

#include "core/hextext.h"
#include "core/numbers.h"
#include "sendsequence.h"
#include "ui/frmmain.h"

#include <cmath>

namespace commands {

void changeAddress(ui::FrmMain& w) {
    const auto present = core::parseNumber(w.txtSetID[0]->text());
    if (!present) {
        w.tell(QStringLiteral("你输入的原设备地址格式有误!"));
        return;
    }
    const auto next = core::parseNumber(w.txtSetID[1]->text());
    if (!next) {
        w.tell(QStringLiteral("你输入的目标设备地址格式有误!"));
        return;
    }
    w.CmdText.clear();
    const double from = std::floor(*present);
    const double to = std::floor(*next);
    if (from <= 0 || to <= 0 || from > 255) {
        w.tell(QStringLiteral("请指定正确的设备地址，正确值范围为1-35"));
        return;
    }
    if (to > kMaxNewAddress) {
        w.tell(QStringLiteral("请指定正确的设备地址，正确值范围为1-35!"));
        return;
    }
    w.RecKind = core::reply::kAddress;
    w.txtState->clear();
    prepareReceive(w.MSComm1);
    core::Frame frame =
        core::addressChangeBytes(static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to));
    closeFrame(w, frame);
    w.RecLength = core::reply::kAddressChangeLength;
    w.CmdText = core::requestEcho(frame);
    w.MSComm1.setRThreshold(w.RecLength);
    showEchoAndSend(w, frame);
}

void queryAddress(ui::FrmMain& w) {
    w.txtState->clear();
    w.RecKind = core::reply::kAddress;
    w.CmdText.clear();
    prepareReceive(w.MSComm1);
    core::Frame frame = core::addressQueryBytes();
    closeFrame(w, frame);
    w.RecLength = core::reply::kAddressQueryLength;
    w.CmdText = core::requestEcho(frame);
    w.MSComm1.setRThreshold(core::reply::kAddressQueryThreshold);
    showEchoAndSend(w, frame);
}

} // namespace commands
