// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks.h"

#include "core/numbers.h"

#include <cmath>
#include <limits>
#include <QCoreApplication>

namespace commands {

namespace {

constexpr float kEntryLimit = 65535.0f;
constexpr float kScale = 10000.0f; // parameter 0 is stored in ten-thousandths
constexpr float kWrap = 65536.0f;  // negative entries go out as two's complement
// The most negative value a 16-bit two's complement register holds (80 00).
constexpr double kMostNegative = -32768.0;

QString message(const char* text) {
    return QCoreApplication::translate("commands", text);
}

} // namespace

core::MeasurementRead measurementReadOf(const BusFields& f) {
    return core::measurementReadOf(f.station, f.function, f.start, f.count);
}

std::optional<QString> refuseBusBytes(const BusFields& f, int startOffset) {
    if (!core::integerPartByte(f.station))
        return message(kStationMessage);
    if (!core::straightByte(f.function))
        return message(kFunctionMessage);
    // The register's offset is added before the integer part is taken, as
    // the request builder does.
    const auto first = core::parseNumber(f.start);
    if (!first || !core::byteOf(std::floor(*first + startOffset)))
        return message(kStartMessage);
    return std::nullopt;
}

std::optional<QString> refuseMeasurementRead(const BusFields& f) {
    const std::pair<const QString*, const char*> formats[] = {
        {&f.station, kStationMessage},
        {&f.function, kFunctionMessage},
        {&f.count, QT_TRANSLATE_NOOP("commands", "你输入的数据长度格式有误!")},
        {&f.start, kStartMessage},
    };
    for (const auto& [text, refusal] : formats)
        if (!core::parseNumber(*text))
            return message(refusal);
    const double count = std::floor(*core::parseNumber(f.count));
    if (count > kMaxRegisterCount || count < 0)
        return QCoreApplication::translate("commands",
                                           "你输入的数据长度格式有误,正确的值应该为1-24!");
    // Each field must give its byte: a number outside 0..255 would otherwise
    // go out as 0 and reach another station or another register.
    return refuseBusBytes(f);
}

std::optional<QString> refuseParameterRead(const BusFields& f, int index) {
    return refuseBusBytes(f, kParameterRegisterOffset + index);
}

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

std::optional<QString> refuseParameterWrite(int index, QStringView entry, QStringView station) {
    if (!parameterRegisterValue(index, entry))
        return QCoreApplication::translate("commands", "你输入的值有误!");
    // The request needs a device address that fits in a byte.
    if (!core::integerPartByte(station))
        return message(kStationMessage);
    return std::nullopt;
}

QString documentedRangeText(int index) {
    const DocumentedRange& r = kDocumentedRanges[index];
    return QStringLiteral("%1\u2013%2")
        .arg(r.lowest, 0, 'f', r.decimals)
        .arg(r.highest, 0, 'f', r.decimals);
}

bool withinDocumentedRange(int index, QStringView entry) {
    const auto number = core::parseNumber(entry);
    const auto reg = parameterRegisterValue(index, entry);
    if (!number || !reg || *number < 0)
        return false;
    return registerWithinDocumentedRange(index, *reg);
}

bool registerWithinDocumentedRange(int index, std::uint16_t reg) {
    const DocumentedRange& r = kDocumentedRanges[index];
    const double value = index == 0 ? reg / double(kScale) : double(reg);
    return value >= r.lowest && value <= r.highest;
}

std::optional<QString> refuseAddressFormat(QStringView present, QStringView next) {
    if (!core::parseNumber(present))
        return QCoreApplication::translate("commands", "你输入的原设备地址格式有误!");
    if (!core::parseNumber(next))
        return QCoreApplication::translate("commands", "你输入的目标设备地址格式有误!");
    return std::nullopt;
}

std::optional<QString> refuseAddressRange(QStringView present, QStringView next) {
    const double from = std::floor(core::parseNumber(present).value_or(0));
    const double to = std::floor(core::parseNumber(next).value_or(0));
    if (from <= 0 || to <= 0 || from > 255)
        return QCoreApplication::translate("commands", "请指定正确的设备地址，正确值范围为1-35");
    if (to > kMaxNewAddress)
        return QCoreApplication::translate("commands", "请指定正确的设备地址，正确值范围为1-35!");
    return std::nullopt;
}

std::optional<QString> refuseAddressChange(QStringView present, QStringView next) {
    if (auto refusal = refuseAddressFormat(present, next))
        return refusal;
    return refuseAddressRange(present, next);
}

std::optional<QString> refusePollInterval(QStringView text) {
    const auto interval = core::parseNumber(text);
    if (!interval)
        return QCoreApplication::translate(
            "commands", "你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
    const double whole = std::floor(*interval);
    if (whole < kMinPollInterval || whole > kMaxPollInterval)
        return QCoreApplication::translate(
            "commands", "你输入的定时时长格式有误，应该为数字，值范围为50-60000!");
    return std::nullopt;
}

int pollIntervalMs(QStringView text) {
    return static_cast<int>(core::roundHalfEven(core::parseNumber(text).value_or(0)));
}

} // namespace commands
