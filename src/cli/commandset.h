// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"

// The tool's commands, each a class in a file of its own with its entry of
// the registry (registry.cpp lists them in the order of --help).

namespace cli {

struct CommandEntry;
class ReadingOutputs;

// ports: COM1..COM16, the device each stands for and whether it opens.
extern const CommandEntry kPortsCommand;

// read: one measurement query, or each station of a list once.
extern const CommandEntry kReadCommand;

// The options of the measurement read (read's, and poll's too): false when
// `name` is none of them.
bool measurementOption(Args& a, const QString& name, Options& o);
// The window's checks of the measurement read's fields.
void checkMeasurementRead(const Options& o);

// The commands that go on taking readings (poll and listen): their outputs
// opened, then the readings taken until the count or an interrupt.
class ReadingsCommand : public Command {
public:
    // How many, and where they go besides standard output.
    bool option(Args& a, const QString& name, Options& o) override;
    bool takesStationList() const override { return true; }
    core::Task<Exit> run(Run& run) final;

protected:
    virtual core::Task<Exit> take(Run& run, ReadingOutputs& outputs) = 0;
};

// poll: the measurement read repeated, of one station or of each of a list
// every round, to standard output, the CSV file and the broker; a summary at
// the end.
extern const CommandEntry kPollCommand;

// listen: sends nothing; the active uploads heard, as readings.
extern const CommandEntry kListenCommand;

// param get N: one parameter of the station, as the window shows it.
extern const CommandEntry kParamGetCommand;

// param set N VALUE: writes the parameter, reads it back and fails when the
// device holds another value.
extern const CommandEntry kParamSetCommand;

// address get: the address query, answered by the one sensor on the line.
extern const CommandEntry kAddressGetCommand;

// address set NEW: the address change, verified by a read at the new address
// (which must answer) and at the old one (which must not).
extern const CommandEntry kAddressSetCommand;

// scan: every address of the range at each rate, then the address query; one
// result per responder.
extern const CommandEntry kScanCommand;

// record FILE: the commissioning record of the station as JSON, and with
// --pdf its printable page.
extern const CommandEntry kRecordCommand;

} // namespace cli
