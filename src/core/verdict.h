// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace core {

// The verdict of one exchange: a request and what arrived after it.
enum class Verdict : std::uint8_t {
    Ok,          // the device's reply, whole and correct
    Timeout,     // no byte within the response timeout
    Short,       // some bytes, then silence
    Crc,         // checksum wrong
    Address,     // another station answered
    Function,    // another function code
    Exception,   // an exception reply (its code travels beside the verdict)
    Long,        // more bytes than the device's reply
    Unsolicited, // bytes with no request outstanding
};

// The verdict's word in the traffic log, the CSV and JSON output: "ok",
// "timeout", "short", "crc", "address", "function", "exception", "long",
// "unsolicited".
QString verdictWord(Verdict v);

} // namespace core
