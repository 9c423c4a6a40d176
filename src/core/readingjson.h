// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reading.h"

#include <QByteArray>
#include <QJsonObject>

namespace core {

// A reading as JSON, one shape wherever a reading is written (the command line's read, poll
// and listen, the MQTT json topic, the commissioning record's reading; the schema is
// docs/reading.schema.json), compact:
//   {"time":"2026-12-31T09:15:02.125+08:00","address":1,"values":[812,25.34,-1.05,3.1],
//    "error_readings":[],"registers":[812,2534,65431,310],"verdict":"ok","exception_code":null,
//    "rtt_ms":16.4}
// values: the channels (kChannels) as the value boxes show them, as numbers, null where a channel
// has none; error_readings: the keys of the channels that held their error reading (null in
// values); exception_code: the code of an exception reply, else null; rtt_ms: rounded to 0.1 ms,
// null without a round trip; with the verdict "not sent" a key "reason" follows, why the line was
// away ("COM1 (/dev/ttyUSB0): 设备已断开 (…)", "127.0.0.1:5020: connection refused"). Written
// directly rather than through a JSON document, which took about a third of the publisher's network
// thread per reading.
QByteArray readingJson(const Reading& r);

// The same as an object, for writers that add keys of their own (the scan's baud, the
// record's channels).
QJsonObject readingJsonObject(const Reading& r);

// A round trip in milliseconds rounded to 0.1 ms, as readingJson writes it.
double roundedRoundTrip(double ms);

} // namespace core
