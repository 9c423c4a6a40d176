#include "parameters.h"

#include "core/hextext.h"
#include "core/numbers.h"
#include "sendsequence.h"
#include "ui/frmmain.h"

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

void readParameter(ui::FrmMain& w, int index) {
    w.CmdText.clear();
    w.txtState->clear();
    // From here on every step may fail and is then skipped.
    w.ParamIndex = static_cast<std::int16_t>(index);
    sendQuery(w,
              core::parameterReadBytes(w.txtStationID->text(), w.txtFunID->text(),
                                       w.txtStartID->text(), index),
              core::reply::kParameterReadLength, core::reply::kParameter);
}

void writeParameter(ui::FrmMain& w, int index) {
    const auto value = parameterRegisterValue(index, w.txtsetValue[index]->text());
    if (!value) {
        w.tell(QStringLiteral("你输入的值有误!"));
        return;
    }
    // The request needs a device address that fits in a byte.
    const auto station = core::integerPartByte(w.txtStationID->text());
    if (!station) {
        w.tell(QStringLiteral("你输入的设备地址格式有误!"));
        return;
    }
    w.RecKind = core::reply::kParameterWrite;
    w.CmdText.clear();
    w.txtState->clear();
    prepareReceive(w.MSComm1);
    core::Frame frame = core::parameterWriteBytes(*station, index, *value);
    closeFrame(w, frame);
    w.RecLength = core::reply::kParameterWriteLength;
    w.CmdText = core::requestEcho(frame);
    w.MSComm1.setRThreshold(core::reply::kParameterWriteLength);
    showEchoAndSend(w, frame);
}

} // namespace commands
