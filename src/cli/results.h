// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/registerrows.h"
#include "commands/scan.h"
#include "core/journal.h"
#include "core/modbus.h"
#include "core/reading.h"
#include "core/registernames.h"
#include "core/registervalues.h"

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

using commands::RegisterValue;

// regs read and regs write at one station: the values, and how the exchange
// went. A read that failed has its verdict and no values.
struct RegisterBlock {
    int station = 0;
    core::Function function = core::Function::ReadHoldingRegisters;
    int start = 0;
    int count = 0;                               // registers or bits
    core::ValueType type = core::ValueType::U16; // Bits for coils and discrete inputs
    core::WordOrder order = core::WordOrder::Big;
    QList<RegisterValue> values;
    core::Judgement judgement{core::Verdict::Ok};
    std::optional<double> rttMs;
    bool withStation = false; // a station of a list: its text lines name it
};

// raw: a frame as typed, and what came back.
struct RawExchange {
    QByteArray request; // as it went on the line, its CRC included
    QByteArray reply;
    core::Judgement judgement{core::Verdict::Ok};
    std::optional<double> rttMs;
    // The values of a read's reply, as regs read shows them in u16.
    QList<RegisterValue> values;
    bool bits = false; // the values are bits
};

// journal: one entry of the commissioning journal.
struct JournalLine {
    core::JournalEntry entry;
};

// Every result a writer takes. A new result is a struct above and its entry
// here; each writer then fails to build until it has a way to write it.
using Result = std::variant<PortState, Measurement, StationReading, PolledReading, ParameterValue,
                            ParameterWrite, AddressReply, AddressChange, Responder, ScanInterrupted,
                            RecordWritten, RegisterBlock, RawExchange, JournalLine>;

} // namespace cli
