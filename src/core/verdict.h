// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frames.h"
#include "linetiming.h"
#include "requests.h"

#include <cstdint>
#include <optional>
#include <QByteArrayView>
#include <QString>

namespace core {

// The verdict of one exchange: a request and what arrived after it.
enum class Verdict : std::uint8_t {
    Ok,        // the device's reply, whole and correct
    Timeout,   // no byte within the response timeout
    Short,     // some bytes, then silence
    Crc,       // checksum wrong
    Address,   // another station answered
    Function,  // another function code
    Exception, // an exception reply (its code travels beside the verdict)
    // A gateway's exception 0A (path unavailable) or 0B (target device failed
    // to respond): no reply from the device, the code beside the verdict.
    Gateway,
    Long,        // more bytes than the device's reply
    Unsolicited, // bytes with no request outstanding
    NotSent,     // the line was away: the request never reached it, or the
                 // line went before its reply could come
};

inline constexpr int kVerdictCount = 11;
static_assert(kVerdictCount == static_cast<int>(Verdict::NotSent) + 1, "a verdict without a count");

// The exception codes with which a gateway says that the device behind it did
// not answer: 0A, no path to it; 0B, it failed to respond.
inline constexpr int kGatewayPathUnavailable = 0x0A;
inline constexpr int kGatewayTargetFailed = 0x0B;

// True for the verdicts that carry an exception code: Exception and Gateway.
inline bool carriesExceptionCode(Verdict v) {
    return v == Verdict::Exception || v == Verdict::Gateway;
}

// True when the device itself sent nothing back: a timeout, or a gateway that
// says the device did not answer.
inline bool deviceSilent(Verdict v) {
    return v == Verdict::Timeout || v == Verdict::Gateway;
}

// The verdict's word in the traffic log, the CSV and JSON output: "ok",
// "timeout", "short", "crc", "address", "function", "exception", "gateway",
// "long", "unsolicited", "not sent".
QString verdictWord(Verdict v);

// The verdict a word of verdictWord names; nothing for any other text.
std::optional<Verdict> verdictOfWord(QStringView word);

// An exception code as two upper-case hex digits, "02".
QString exceptionCodeHex(int exceptionCode);

// How the window's words reach its language: QCoreApplication::translate
// fits, and the window passes it; the core itself keeps them as written.
using Translate = QString (*)(const char* context, const char* source, const char* disambiguation,
                              int n);
QString untranslated(const char* context, const char* source, const char* disambiguation, int n);

// The verdict in the window's words: "正常", "超时", "短帧", "校验错",
// "地址不符", "功能码不符", "异常 02" (the exception code as two hex digits),
// "网关：设备无应答 0B", "超长", "未请求", "未发送"; each word through `words`
// (context "core::Verdict").
QString verdictText(Verdict v, int exceptionCode, Translate words = untranslated);
// The word alone, without an exception code; "异常" for Exception.
QString verdictName(Verdict v, Translate words = untranslated);

struct Judgement {
    Verdict verdict;
    int exceptionCode = 0; // byte 2 of an exception reply
};

// Judges every byte that arrived after a request, once the exchange is closed
// (silence after the bytes, or the response timeout without any). The checks
// run in this order and the first that fails gives the verdict:
//  1. nothing arrived: Timeout;
//  2. expected length: 5 for an exception reply (byte 1 is the request's
//     function | 0x80), else the device's reply length from the request table
//     (or, where the request does not tell it, every byte that arrived and at
//     least 5); fewer bytes: Short;
//  3. CRC-16/MODBUS of the expected bytes, low byte first: Crc (of every
//     byte where the transport delimits frames, `end`: an MBAP reply comes as
//     one frame whose CRC the tool made itself, so a longer one is Long, not
//     a CRC over its first bytes);
//  4. byte 0 is the sender the table names (the new address after an address
//     change; the addressed station for an exception, since a device that
//     refuses keeps its address): Address;
//  5. byte 1 is the request's function: Function;
//  6. an exception reply: Gateway with the code 0A or 0B (a gateway that got
//     no reply from the device), else Exception, with its code;
//  7. a counted reply (every reply but the writes' echoes) whose byte count,
//     byte 2, is not the table's L - 5: Short when it counts fewer data
//     bytes, Long when more;
//  8. bytes beyond the expected length (a doubled reply, trailing noise): Long.
// `request` is the request's bytes, with or without its CRC, at least its
// address and function.
Judgement judgeReply(RequestKind kind, QByteArrayView request, QByteArrayView reply,
                     ReplyEnd end = ReplyEnd::Silence);

// Judges bytes that arrived with no request outstanding: Ok when they are one
// well-formed read reply (ADDR 03 2n DATA CRC with a good checksum, as an
// active upload sends), Unsolicited otherwise.
Judgement judgeUnsolicited(QByteArrayView bytes);

} // namespace core
