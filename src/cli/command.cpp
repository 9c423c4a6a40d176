// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

namespace cli {

// Holds what a command does unless it overrides it, and two helpers for checks and messages. A
// class that defines run() alone takes no arguments or options, accepts a single station and runs
// on an opened line.
commands::BusFields stationFields(const Options& o) {
    commands::BusFields fields;
    fields.station = QString::number(o.address);
    return fields;
}

namespace {

// The parameters as the command line names them, in the order of
// commands::kDocumentedRanges.
constexpr const char* kParameterNames[commands::kParameterCount] = {
    QT_TRANSLATE_NOOP("cli", "range scaling coefficient"),
    QT_TRANSLATE_NOOP("cli", "communication mode"),
    QT_TRANSLATE_NOOP("cli", "active-upload interval"),
};

} // namespace

// `parameter` counts from 0 and indexes the table unchecked; the name is translated at each call.
QString documentedRange(int parameter) {
    return Texts::tr(kParameterNames[parameter]) + u' ' + commands::documentedRangeText(parameter);
}

void Command::positionals(Args&) {}

bool Command::trailing(Args&) {
    return false;
}

bool Command::option(Args&, const QString&) {
    return false;
}

bool Command::takesStationList() const {
    return false;
}

void Command::check(const Options&) {}

bool Command::usesLine() const {
    return true;
}

} // namespace cli
