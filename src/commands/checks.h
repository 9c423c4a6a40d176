// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/frames.h"
#include "core/registers.h"

#include <cstdint>
#include <optional>
#include <QString>
#include <QStringView>

namespace commands {

// The checks that refuse an operator command before anything goes out, as
// pure functions of the texts they look at. The window's handlers show the
// refusal in a message box; the command-line tool prints it and exits 2. Each
// returns the message of the first check that fails, or nothing, in the
// language of the installed translation (context "commands").

inline constexpr int kMaxRegisterCount = 24;
inline constexpr int kMinPollInterval = 50;
inline constexpr int kMaxPollInterval = 60000;
inline constexpr int kMaxNewAddress = 35;
// The register of parameter i lies 4 + i above the start address.
inline constexpr int kParameterRegisterOffset = core::kFirstParameterRegister;
inline constexpr int kParameterCount = core::kParameterCount;

inline constexpr const char* kStationMessage =
    QT_TRANSLATE_NOOP("commands", "你输入的设备地址格式有误!");
inline constexpr const char* kFunctionMessage =
    QT_TRANSLATE_NOOP("commands", "你输入的功能码格式有误!");
inline constexpr const char* kStartMessage =
    QT_TRANSLATE_NOOP("commands", "你输入的起始地址格式有误!");

// The four fields of "MODBUS设置": device address, function code, start
// address, register count (the window's defaults).
struct BusFields {
    QString station = QStringLiteral("1");
    QString function = QStringLiteral("3");
    QString start = QStringLiteral("0");
    QString count = QString::number(core::kValueBoxes);
};

// The measurement read the fields give (the texts' bytes, as the window
// builds its request): made once, after the checks.
core::MeasurementRead measurementReadOf(const BusFields& f);

// The device address, the function code and the start address (plus
// startOffset for a parameter register) each give their request byte.
std::optional<QString> refuseBusBytes(const BusFields& f, int startOffset = 0);

// The single query: every field a number, then a register count of 0..24,
// then each field's byte.
std::optional<QString> refuseMeasurementRead(const BusFields& f);

// The parameter read of parameter `index` (0..2).
std::optional<QString> refuseParameterRead(const BusFields& f, int index);

// Register value written for parameter i from the text of its box: the entry
// in single precision, times 10000 for parameter 0, plus 65536 when negative,
// rounded half to even. Empty when the entry is refused.
std::optional<std::uint16_t> parameterRegisterValue(int index, QStringView text);

// The parameter write: the entry must give a register value, then the device
// address a byte.
std::optional<QString> refuseParameterWrite(int index, QStringView entry, QStringView station);

// The values the device documents for each parameter; the window writes whatever fits in 16
// bits, the command line keeps to these unless told otherwise.
struct DocumentedRange {
    double lowest;
    double highest;
    int decimals; // as the range is written
};
inline constexpr DocumentedRange kDocumentedRanges[kParameterCount] = {
    {0.2, 5.0, 1}, // the range scaling coefficient
    {1, 2, 0},     // the communication mode
    {1, 65000, 0}, // the active-upload interval
};

// The documented range of parameter `index` as text: "0.2–5.0".
QString documentedRangeText(int index);

// Whether the entry for parameter `index` writes a value of its documented range: the register
// value it gives (parameterRegisterValue; the coefficient in ten-thousandths), of an entry that
// is not negative (a negative one wraps to a large register value, never one of the range).
bool withinDocumentedRange(int index, QStringView entry);
// Whether a register value written for parameter `index` is one of its
// documented range (the coefficient in ten-thousandths: 2000..50000).
bool registerWithinDocumentedRange(int index, std::uint16_t reg);

// The address change in its two stages: both boxes numbers, then both
// addresses in range (present 1..255, new 1..35).
std::optional<QString> refuseAddressFormat(QStringView present, QStringView next);
std::optional<QString> refuseAddressRange(QStringView present, QStringView next);
std::optional<QString> refuseAddressChange(QStringView present, QStringView next);

// The poll interval of "循环": a number whose integer part lies in 50..60000.
std::optional<QString> refusePollInterval(QStringView text);
// The interval it gives, in whole milliseconds (half to even); check first.
int pollIntervalMs(QStringView text);

} // namespace commands
