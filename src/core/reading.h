// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reply.h"
#include "verdict.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>

namespace core {

// One measurement poll as the exchange path saw it: what the recorder, the
// chart, the command-line tool and the publisher work from. A failed poll is a
// reading too, with its verdict and no values.
struct Reading {
    QDateTime time;  // when the exchange ended (local time)
    int address = 0; // the station polled
    // The channels (kChannels) as the value boxes show them (formatMeasurement);
    // empty where the reply carried no value for the channel, where the channel
    // held its error reading, or where the exchange failed.
    std::array<QString, kValueBoxes> values;
    // The channels whose register held the channel's error reading (the
    // sensor's "no measurement"): no value, where the value box shows "0".
    std::bitset<kValueBoxes> errorReadings;
    QList<std::uint16_t> registers; // raw register values, in order
    Verdict verdict = Verdict::Ok;
    int exceptionCode = 0;       // with Verdict::Exception
    std::optional<double> rttMs; // round trip, where bytes came back
    QString reason;              // with Verdict::NotSent: why the line was away

    bool ok() const { return verdict == Verdict::Ok; }
};

// Fills a good reply's registers into the reading, with the channels as the
// value boxes show them (formatMeasurement); a channel holding its error
// reading is marked in errorReadings and has no value; channels beyond the
// registers stay empty.
void setRegisters(Reading& r, QList<std::uint16_t> registers);

// ISO 8601 local time with milliseconds and the UTC offset,
// "2026-12-31T09:15:02.125+08:00".
QString isoTime(const QDateTime& t);

} // namespace core
