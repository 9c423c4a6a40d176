// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/scan.h"
#include "core/reading.h"

#include <cstdint>
#include <optional>
#include <QString>
#include <variant>

// What the commands report: plain values, formatted by the writer of the
// run's format (writer.h), never by the command.

namespace cli {

// ports: one entry of the list.
struct PortState {
    QString name;   // COMn
    QString device; // empty: none
    bool opens = false;
    QString reason; // why it does not open
};

// read of one station: its values when it was ok.
// The readings are the callers': a result goes to the writer at once.
struct Measurement {
    const core::Reading& reading;
};

// read of a list: every station's reading, named by its address.
struct StationReading {
    const core::Reading& reading;
};

// poll and listen: one reading, the station named when `withAddress`.
struct PolledReading {
    const core::Reading& reading;
    bool withAddress = false;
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

// scan: one station that answered.
using commands::Responder;

// scan: the end of a scan cut short by Ctrl-C or SIGTERM, and what it left
// untried.
struct ScanInterrupted {
    std::optional<int> lastTried; // the address asked last; none before the first
    int baud = 0;                 // the rate it was asked at
    QString notDone;              // in words
};

struct RecordWritten {
    int address = 0;
    QString file;
    bool complete = false;
    bool interrupted = false;
};

// Every result a writer takes. A new result is a struct above and its entry
// here; each writer then fails to build until it has a way to write it.
using Result = std::variant<PortState, Measurement, StationReading, PolledReading, ParameterValue,
                            ParameterWrite, AddressReply, AddressChange, Responder, ScanInterrupted,
                            RecordWritten>;

} // namespace cli
