#include "address.h"

#include "core/numbers.h"
#include "sendsequence.h"
#include "session.h"

#include <cmath>

namespace commands {

void changeAddress(Session& s) {
    const auto present = core::parseNumber(s.panel.text(txtSetID(0)));
    if (!present) {
        s.tell(QStringLiteral("你输入的原设备地址格式有误!"));
        return;
    }
    const auto next = core::parseNumber(s.panel.text(txtSetID(1)));
    if (!next) {
        s.tell(QStringLiteral("你输入的目标设备地址格式有误!"));
        return;
    }
    s.CmdText.clear();
    const double from = std::floor(*present);
    const double to = std::floor(*next);
    if (from <= 0 || to <= 0 || from > 255) {
        s.tell(QStringLiteral("请指定正确的设备地址，正确值范围为1-35"));
        return;
    }
    if (to > kMaxNewAddress) {
        s.tell(QStringLiteral("请指定正确的设备地址，正确值范围为1-35!"));
        return;
    }
    sendCommand(
        s, core::RequestKind::AddressChange,
        core::addressChangeBytes(static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)));
}

void queryAddress(Session& s) {
    sendCommand(s, core::RequestKind::AddressQuery, core::addressQueryBytes());
}

} // namespace commands
