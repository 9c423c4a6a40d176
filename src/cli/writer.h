// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/scan.h"
#include "core/reading.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <QString>

namespace cli {

// What the commands report, handed to the writer of the run's format.

struct PortState {
    QString name;   // COMn
    QString device; // empty: none
    bool opens = false;
    QString reason; // why it does not open
};

struct ParameterValue {
    int address = 0;
    int parameter = 0; // 0..2
    QString value;     // as the window shows it
    std::uint16_t reg = 0;
    core::Verdict verdict = core::Verdict::Ok;
};

struct ParameterWrite {
    int address = 0;
    int parameter = 0; // 0..2
    QString written;
    std::uint16_t reg = 0;
    QString readBack;
    std::uint16_t readBackReg = 0;
    bool verified = false;
};

struct AddressReply {
    int address = 0;
    std::optional<double> rttMs;
    core::Verdict verdict = core::Verdict::Ok;
};

// An address change and its check; the descriptions and the reason come from
// the writer's phrase(), in the writer's language.
struct AddressChange {
    int from = 0;
    int to = 0;
    QString change; // the change's verdict
    QString atNew;
    std::optional<QString> atOld;
    bool verified = false;
    QString reason; // why not verified
};

struct RecordWritten {
    int address = 0;
    QString file;
    bool complete = false;
    bool interrupted = false;
};

// Standard output in one format: each command hands its results here and
// never formats them itself. Every line goes out at once (see Output).
class Writer {
public:
    virtual ~Writer() = default;

    // A reason marked with QT_TRANSLATE_NOOP("cli", ...): in the run's
    // language for a person, as written (English) for a script.
    virtual QString phrase(const char* source) const = 0;
    // Whether a progress line on a terminal's standard error may go beside
    // the results.
    virtual bool besideProgress() const = 0;

    virtual void port(const PortState& p) = 0;
    // read of one station: its values when it was ok.
    virtual void measurement(const core::Reading& r) = 0;
    // read of a list: every station's reading, named by its address.
    virtual void stationReading(const core::Reading& r) = 0;
    // poll and listen: one reading, the station named when `withAddress`;
    // false once standard output takes no more.
    virtual bool reading(const core::Reading& r, bool withAddress) = 0;
    virtual void parameter(const ParameterValue& p) = 0;
    virtual void parameterWritten(const ParameterWrite& p) = 0;
    virtual void address(const AddressReply& a) = 0;
    virtual void addressChanged(const AddressChange& c) = 0;
    virtual void responder(const commands::Responder& r) = 0;
    virtual void recordWritten(const RecordWritten& r) = 0;
};

// Text lines for a person, or one JSON object a line for a script.
std::unique_ptr<Writer> makeWriter(bool json);

} // namespace cli
