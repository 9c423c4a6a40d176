// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"

#include <QByteArray>

namespace mqtt {

// The payload of PREFIX/ADDR/json, compact:
//   {"time":"2026-12-31T09:15:02.125+08:00","address":1,"values":[812,25.34,-1.05,3.1],
//    "registers":[812,2534,65431,310],"verdict":"ok","rtt_ms":16.4}
// "exception_code" follows the verdict of an exception; a channel without a
// value, and a missing round trip, are null. Written directly rather than
// through a JSON document, which took about a third of the network thread's
// time per reading.
QByteArray readingJson(const core::Reading& r);

} // namespace mqtt
