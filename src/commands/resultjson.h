// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"
#include "core/verdict.h"

#include <optional>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace commands {

// How results of the exchange path appear in JSON, the same in the
// command-line tool's output and in the commissioning record.

// The verdict word; an exception or a gateway's carries its code: "ok",
// "exception 02", "gateway 0B".
QString verdictWithCode(core::Verdict v, int exceptionCode);

// A round trip in milliseconds with one decimal, or null without one.
QJsonValue roundTripJson(std::optional<double> ms);

} // namespace commands
