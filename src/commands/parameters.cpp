#include "parameters.h"

#include "buschecks.h"
#include "core/numbers.h"
#include "sendsequence.h"
#include "session.h"

#include <cmath>
#include <limits>

namespace commands {

namespace {
constexpr float kEntryLimit = 65535.0f;
constexpr float kScale = 10000.0f; // parameter 0 is stored in ten-thousandths
constexpr float kWrap = 65536.0f;  // negative entries go out as two's complement
// The most negative value a 16-bit two's complement register holds (80 00).
constexpr double kMostNegative = -32768.0;
} // namespace

std::optional<std::uint16_t> parameterRegisterValue(int index, QStringView text) {
    const auto entry = core::parseNumber(text);
    // Beyond the range of single precision the entry is refused anyway.
    if (!entry || std::fabs(*entry) > std::numeric_limits<float>::max())
        return std::nullopt;
    float v = static_cast<float>(*entry);
    if (v > kEntryLimit || v < -kEntryLimit)
        return std::nullopt;
    if (index == 0)
        v = v * kScale;
    if (v < 0) {
        // Checked before the wrap: below -32768 the wrapped value would land
        // on a positive register value and go out as something else.
        if (core::roundHalfEven(v) < kMostNegative)
            return std::nullopt;
        v = v + kWrap;
    }
    const double n = core::roundHalfEven(v);
    if (n < 0 || n > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

void readParameter(Session& s, int index) {
    if (!checkBusBytes(s, kParameterRegisterOffset + index))
        return;
    s.CmdText.clear();
    s.panel.setText(Field::txtState, QString());
    // From here on every step may fail and is then skipped.
    s.ParamIndex = static_cast<std::int16_t>(index);
    sendQuery(s, core::RequestKind::ParameterRead,
              core::parameterReadBytes(s.panel.text(Field::txtStationID),
                                       s.panel.text(Field::txtFunID),
                                       s.panel.text(Field::txtStartID), index));
}

void writeParameter(Session& s, int index) {
    const auto value = parameterRegisterValue(index, s.panel.text(txtsetValue(index)));
    if (!value) {
        s.tell(QStringLiteral("你输入的值有误!"));
        return;
    }
    // The request needs a device address that fits in a byte.
    const auto station = core::integerPartByte(s.panel.text(Field::txtStationID));
    if (!station) {
        s.tell(QString::fromUtf16(kStationMessage));
        return;
    }
    sendCommand(s, core::RequestKind::ParameterWrite,
                core::parameterWriteBytes(*station, index, *value));
}

} // namespace commands
