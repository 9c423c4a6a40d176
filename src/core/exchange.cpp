// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange.h"

#include "linetiming.h"
#include "reply.h"

#include <algorithm>
#include <cmath>

namespace core {

// Times and judges one request's exchange, gathers bytes that no request asked for, and turns a
// judged reply into a reading. begin() sets up the state, add() collects bytes and moves the
// last-byte time, and deadlineUs() derives the closing time from both. The caller supplies every
// time and must call close() itself, since nothing here runs a timer. The frame gap, shared by
// both collectors, exceeds its minimum only when a character takes more than about 2,857 µs.
qint64 frameGapUs(CharacterTime character) {
    return std::max(ExchangeCollector::kMinimumGapUs,
                    static_cast<qint64>(std::ceil(3.5 * character.value_or(0.0))));
}

void ExchangeCollector::begin(RequestKind kind, QByteArrayView request, qint64 writtenUs,
                              CharacterTime character, int timeoutMs, ReplyEnd end) {
    m_active = true;
    m_result = ExchangeResult{};
    m_result.kind = kind;
    m_result.request = request.toByteArray();
    m_result.writtenUs = writtenUs;
    m_character = character;
    m_end = end;
    m_timeoutUs = static_cast<qint64>(timeoutMs) * 1000;
    m_lastByteUs = 0;
}

qsizetype ExchangeCollector::replyLength() const {
    const qsizetype known = replyLengthFor(m_result.kind, m_result.request);
    // With no known length, the expected length grows with the reply, so from the fifth byte on it
    // counts as whole after each byte.
    return known > 0 ? known : std::max(m_result.reply.size(), qsizetype(kExceptionReplyLength));
}

qsizetype ExchangeCollector::expectedLength() const {
    const QByteArray& r = m_result.reply;
    const std::uint8_t function = byteAt(m_result.request, 1);
    // A request function that already has the high bit set would make a normal echo look like an
    // exception, so it is excluded.
    if ((function & 0x80) == 0 && r.size() >= 2 &&
        static_cast<std::uint8_t>(r[1]) == (function | 0x80))
        return kExceptionReplyLength;
    return replyLength();
}

int ExchangeCollector::bytesAwaited() const {
    const qsizetype got = m_result.reply.size();
    // For a 9-byte reply this gives 5 at first, 4 once five ordinary bytes are in, and 1 when it
    // is whole.
    const qsizetype until =
        got < 2 ? std::min<qsizetype>(kExceptionReplyLength, replyLength()) : expectedLength();
    return static_cast<int>(std::max<qsizetype>(1, until - got));
}

qsizetype ExchangeCollector::add(QByteArrayView chunk, qint64 atUs) {
    const qsizetype room = kLongestRtuFrame - m_result.reply.size();
    if (!m_active || chunk.isEmpty() || room <= 0)
        return 0;
    const qsizetype taken = std::min(room, chunk.size());
    m_result.reply.append(chunk.first(taken));
    m_lastByteUs = atUs;
    return taken;
}

qint64 ExchangeCollector::deadlineUs() const {
    const qint64 onLine =
        m_result.writtenUs +
        static_cast<qint64>(frameTimeUs(static_cast<int>(m_result.request.size()), m_character));
    const qint64 timeout = onLine + m_timeoutUs;
    if (m_result.reply.size() >= kLongestRtuFrame)
        return m_lastByteUs;
    if (m_result.reply.size() >= expectedLength()) {
        const qint64 gap = m_end == ReplyEnd::Delimited ? 0 : frameGapUs(m_character);
        // Each further byte pushes the quiet gap back, but the timeout still caps it.
        return std::min(timeout, m_lastByteUs + gap);
    }
    return timeout;
}

ExchangeResult ExchangeCollector::close(qint64 nowUs) {
    m_active = false;
    // The move takes the request and reply out of m_result, so begin() must refill it before the
    // next exchange.
    ExchangeResult r = std::move(m_result);
    r.closedUs = nowUs;
    r.judgement = judgeReply(r.kind, r.request, r.reply, m_end);
    if (!r.reply.isEmpty())
        r.rttMs =
            roundTripMs(r.writtenUs, static_cast<int>(r.request.size()), m_lastByteUs, m_character);
    return r;
}

void UnsolicitedCollector::add(QByteArrayView chunk, qint64 atUs, CharacterTime character) {
    m_bytes.append(chunk);
    // Each chunk restarts the gap, so on a busy line only full() signals a cut.
    m_deadlineUs = atUs + frameGapUs(character);
}

QByteArray UnsolicitedCollector::takeFrame() {
    QByteArray frame = m_bytes.first(std::min(kLongestRtuFrame, m_bytes.size()));
    m_bytes.remove(0, frame.size());
    return frame;
}

qint64 pollRoundUs(const QList<Frame>& requests, CharacterTime character) {
    double us = 0;
    // Three requests without a character time give 3 × 10,000 = 30,000 µs.
    for (const Frame& request : requests)
        us += frameTimeUs(static_cast<int>(request.size()), character) +
              frameTimeUs(replyLengthFor(RequestKind::MeasurementRead, request), character) +
              static_cast<double>(frameGapUs(character));
    return static_cast<qint64>(std::ceil(us));
}

QList<std::uint16_t> registersOf(QByteArrayView reply) {
    QList<std::uint16_t> regs;
    if (reply.size() < 5)
        return regs;
    const int count = static_cast<std::uint8_t>(reply[2]) / 2;
    // The bound keeps the CRC out of the data: a byte count of 4 in a 7-byte reply yields one
    // register, not two.
    for (int i = 0; i < count && 3 + 2 * i + 1 < reply.size() - 2; ++i)
        regs << registerAt(reply, 3 + 2 * i);
    return regs;
}

Reading readingOf(const ExchangeResult& r, const QDateTime& time) {
    Reading reading;
    reading.time = time;
    reading.address = r.station();
    reading.verdict = r.judgement.verdict;
    reading.exceptionCode = r.judgement.exceptionCode;
    reading.rttMs = r.rttMs;
    reading.reason = r.reason;
    if (!r.ok())
        return reading;
    setRegisters(reading, registersOf(r.reply));
    return reading;
}

} // namespace core
