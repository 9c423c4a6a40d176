// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the exchange verdict: any reply after any request, and any bytes
// with no request outstanding. Byte 0 chooses the request kind, bytes 1..8
// are the request frame, the rest is what arrived. Under ASan the reply lies
// in a buffer of exactly its size, so a read past what arrived is a finding.
#include "core/verdict.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9)
        return 0;
    const auto kind = static_cast<core::RequestKind>(data[0] % 6);
    core::Frame request;
    std::memcpy(request.data(), data + 1, request.size());
    const std::vector<char> arrived(data + 9, data + size);
    const QByteArrayView reply(arrived.data(), static_cast<qsizetype>(arrived.size()));

    const core::Judgement j = core::judgeReply(kind, request, reply);
    // Nothing is a timeout, and only nothing.
    if ((j.verdict == core::Verdict::Timeout) != reply.isEmpty())
        __builtin_trap();
    // A verdict that needs the whole reply needs at least an exception's worth.
    if (j.verdict != core::Verdict::Timeout && j.verdict != core::Verdict::Short &&
        reply.size() < core::kExceptionReplyLength)
        __builtin_trap();
    if (j.verdict == core::Verdict::Unsolicited)
        __builtin_trap();
    if (!core::carriesExceptionCode(j.verdict) && j.exceptionCode != 0)
        __builtin_trap();
    // Only a gateway's 0A and 0B are the gateway's verdict.
    if (j.verdict == core::Verdict::Gateway && j.exceptionCode != core::kGatewayPathUnavailable &&
        j.exceptionCode != core::kGatewayTargetFailed)
        __builtin_trap();
    // A reply judged ok is exactly the device's reply length, where the
    // request tells it.
    const int length = core::replyLengthFor(kind, request);
    if (j.verdict == core::Verdict::Ok && length > 0 && reply.size() != length)
        __builtin_trap();

    const core::Judgement u = core::judgeUnsolicited(reply);
    if (u.verdict != core::Verdict::Ok && u.verdict != core::Verdict::Unsolicited)
        __builtin_trap();
    if (u.verdict == core::Verdict::Ok && (reply.size() < 7 || reply[1] != 3))
        __builtin_trap();
    return 0;
}
