// SPDX-License-Identifier: GPL-3.0-or-later
#include "requests.h"

#include "modbus.h"

#include <array>

namespace core {

namespace {

// Replies as the device family sends them (and as sensorsim models them):
// - measurement read: the standard read reply, 2n + 5 bytes;
// - parameter read: one register, 7 bytes;
// - parameter write: the standard 8-byte echo, although the tool arms its
//   receive event at 6;
// - address change: 6 bytes, NEW 06 01 NEW CRC, sent from the new address;
// - address query: 6 bytes, FA 25 01 ADDR CRC, although RecLength is 7 and
//   the event is armed at 6.
// - any other request: the standard reply of its function.
constexpr std::array<RequestInfo, 6> kRequests = {{
    {RequestKind::MeasurementRead, ReplyKind::Measurement, 0, 0, 0, ReplySender::Addressed},
    {RequestKind::ParameterRead, ReplyKind::Parameter, 7, 0, 7, ReplySender::Addressed},
    {RequestKind::ParameterWrite, ReplyKind::ParameterWrite, 6, 0, 8, ReplySender::Addressed},
    {RequestKind::AddressChange, ReplyKind::Address, 6, 0, 6, ReplySender::NewAddress},
    {RequestKind::AddressQuery, ReplyKind::Address, 7, 6, 6, ReplySender::Addressed},
    {RequestKind::Register, ReplyKind::None, 0, 0, -1, ReplySender::Addressed},
}};

int countedReplyLength(QByteArrayView frame) {
    return frame.size() < 6 ? 0 : 2 * byteAt(frame, 5) + 5;
}

} // namespace

const RequestInfo& requestInfo(RequestKind kind) {
    return kRequests[static_cast<std::size_t>(kind)];
}

std::int16_t recLengthFor(RequestKind kind, const Frame& frame) {
    const RequestInfo& r = requestInfo(kind);
    return r.recLength != 0 ? r.recLength : static_cast<std::int16_t>(countedReplyLength(frame));
}

int thresholdFor(RequestKind kind, const Frame& frame) {
    const RequestInfo& r = requestInfo(kind);
    return r.threshold != 0 ? r.threshold : recLengthFor(kind, frame);
}

int replyLengthFor(RequestKind kind, QByteArrayView request) {
    const RequestInfo& r = requestInfo(kind);
    if (r.replyLength < 0)
        return replyLengthOf(request);
    return r.replyLength != 0 ? r.replyLength : countedReplyLength(request);
}

std::uint8_t replySenderFor(RequestKind kind, QByteArrayView request) {
    if (request.size() < 6)
        return request.isEmpty() ? 0 : byteAt(request, 0);
    return requestInfo(kind).sender == ReplySender::NewAddress ? byteAt(request, 5)
                                                               : byteAt(request, 0);
}

} // namespace core
