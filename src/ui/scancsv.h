// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/scan.h"

#include <QByteArray>
#include <QList>

namespace ui {

// The bus scan's responders as CSV, CR LF line ends: a header row
// address,baud,verdict,CHANNELS,rtt_ms,warning,via_address_query,late
// (CHANNELS: the keys of core::kChannels, illuminance,temperature,humidity,wind)
// then one row per responder in the order found. The values are the first
// reading's as the value boxes show them (empty unless it was ok), the round
// trip in ms with one decimal (empty without one), the flags true or false;
// the names and words are the command-line tool's JSON ones, whatever the
// window's language.
QByteArray scanCsv(const QList<commands::Responder>& responders);

} // namespace ui
