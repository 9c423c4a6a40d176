// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "language.h"

#include "commands/checks.h"
#include "core/task.h"

#include <optional>
#include <QList>
#include <QString>

// What every command is given and gives back: the global options as the
// parser leaves them, the exit codes, and the interface of a command.

namespace platform {
class Interrupts;
}

namespace cli {

// The exit codes scripts rely on.
enum class Exit : int {
    Ok = 0,
    Refused = 1,         // an exception reply, or a verification failed
    Usage = 2,           // bad arguments, or a value the window would refuse
    Port = 3,            // no such port, it could not be opened, or it was lost
    NoReply = 4,         // no valid reply (timeout, bad CRC, wrong address, short, ...)
    MqttUndelivered = 5, // poll --mqtt: every poll answered, a reading not delivered to the broker
    Output = 6,          // the CSV file, the traffic log or standard output could not be written
};

// The global options, before the command: the line, the station(s), the
// format and the language. Each command keeps its own options itself.
struct Options {
    std::optional<QString> port;
    std::optional<int> baud;
    std::optional<char> parity;  // N, E or O; unset: N
    std::optional<int> stopBits; // 1 or 2; unset: 1
    int address = 1;             // the first of the stations
    // The stations --addr names, in its order (read, poll and listen take a
    // list); empty without --addr.
    QList<int> stations;
    std::optional<int> timeoutMs; // unset: 1000, or the scan's own default
    int retries = 0;
    bool json = false;
    QString trafficLog;
    std::optional<Language> language; // --lang; else the locale's
};

// The window's bus fields with the station of --addr and the other fields as
// the window starts: what its checks of a parameter or address command see.
commands::BusFields stationFields(const Options& o);

// A parameter's name and the values the device documents for it:
// "range scaling coefficient 0.2–5.0".
QString documentedRange(int parameter);

inline constexpr int kDefaultTimeoutMs = 1000;
using core::kHighestStation;

class Args;
using platform::Interrupts;
class Line;
class Writer;

// What a command runs with.
struct Run {
    const Options& options; // the global ones; the command keeps its own
    Writer& out;
    Interrupts& interrupts;
    QString programDir;
    // The opened line; null for a command that uses none.
    Line* line = nullptr;
};

// One command of the tool: its own arguments, options and checks, kept in
// the command object, and its run, which hands its results to the writer and
// says the rest on standard error.
class Command {
public:
    virtual ~Command() = default;

    // The arguments that come right after the command's name.
    virtual void positionals(Args& a);
    // The arguments after its options, for a command that takes a list
    // there (regs write's values): false when it takes none.
    virtual bool trailing(Args& a);
    // One of the command's options, its name taken from `a` (the value not
    // yet): false when the command has no option of that name.
    virtual bool option(Args& a, const QString& name);
    // Whether --addr may name several stations.
    virtual bool takesStationList() const;
    // The window's checks on the values, once every argument is read; the
    // global options give the station.
    virtual void check(const Options& global);
    // Whether the command talks on a line (opened before run()).
    virtual bool usesLine() const;

    virtual core::Task<Exit> run(Run& run) = 0;
};

} // namespace cli
