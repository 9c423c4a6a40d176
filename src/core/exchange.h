// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frames.h"
#include "linetiming.h"
#include "reading.h"
#include "requests.h"
#include "verdict.h"

#include <optional>
#include <QByteArray>
#include <QByteArrayView>

namespace core {

// A request and what came back, judged.
struct ExchangeResult {
    RequestKind kind = RequestKind::MeasurementRead;
    QByteArray request; // as it went on the line, its CRC included
    QByteArray reply;   // every byte that arrived while the exchange was open
    Judgement judgement{Verdict::Timeout};
    std::optional<double> rttMs; // from the request's last byte on the line to the reply's last
    qint64 writtenUs = 0;        // monotonic time the request was handed to the line
    qint64 closedUs = 0;         // monotonic time the exchange was closed
    QString reason;              // with Verdict::NotSent: why the line was away

    bool ok() const { return judgement.verdict == Verdict::Ok; }
    // The station the request was addressed to (byte 0).
    std::uint8_t station() const { return request.isEmpty() ? 0 : byteAt(request, 0); }
};

// Pairs one request with the bytes that arrive after it and says when the
// exchange is over; times are injected (microseconds on one monotonic clock).
//
// An exchange closes
// - once the device's whole reply is in (its length from the request table,
//   or 5 for an exception; a reply whose length the request does not tell
//   is whole from its fifth byte on) and the line has then stayed quiet for
//   the frame gap, so that a longer reply would have shown itself (at once where the
//   transport delimits frames: nothing can join a frame it has handed over); or
// - at the response timeout, counted from the request's last byte on the
//   line, whatever has arrived by then (nothing: a timeout; part: short); or
// - at once when kLongestRtuFrame bytes have come: no device sends more, so
//   a line that goes on (a flood, a line never quiet) is judged there rather
//   than gathered to the timeout; what follows is no longer this exchange's.
class ExchangeCollector {
public:
    // The quiet time that closes a complete reply: 3.5 characters, but no less
    // than this, since a pty or a USB adapter hands bytes over in bursts.
    static constexpr qint64 kMinimumGapUs = 10'000;

    // `request`: as it goes on the line, at least its address and function.
    void begin(RequestKind kind, QByteArrayView request, qint64 writtenUs, CharacterTime character,
               int timeoutMs, ReplyEnd end = ReplyEnd::Silence);
    bool active() const { return m_active; }
    // Takes the bytes up to kLongestRtuFrame in all and returns how many it
    // took (the rest is not this exchange's).
    qsizetype add(QByteArrayView chunk, qint64 atUs);
    // When the exchange closes if nothing more arrives.
    qint64 deadlineUs() const;
    // How many more bytes can come before the exchange needs a look: until
    // the first two show whether it is an exception, up to the exception's
    // length; then up to the reply's length; once it is whole, each byte
    // (a longer reply would go on).
    int bytesAwaited() const;
    // Closes the exchange at nowUs (its deadline, or a new request that
    // supersedes it) and judges what arrived.
    ExchangeResult close(qint64 nowUs);

private:
    qsizetype expectedLength() const;
    qsizetype replyLength() const;

    bool m_active = false;
    ExchangeResult m_result;
    CharacterTime m_character;
    ReplyEnd m_end = ReplyEnd::Silence;
    qint64 m_timeoutUs = 0;
    qint64 m_lastByteUs = 0;
};

// Bytes that arrived with no request outstanding, collected until the line
// goes quiet for the frame gap, or kLongestRtuFrame of them: a line that is
// never quiet for the gap is so cut into blocks no longer than a frame, each
// judged as it is cut, instead of one block that grows as long as the line
// goes on.
class UnsolicitedCollector {
public:
    bool active() const { return !m_bytes.isEmpty(); }
    void add(QByteArrayView chunk, qint64 atUs, CharacterTime character);
    qint64 deadlineUs() const { return m_deadlineUs; }
    // kLongestRtuFrame bytes or more are held: takeFrame() cuts the first.
    bool full() const { return m_bytes.size() >= kLongestRtuFrame; }
    QByteArray takeFrame();
    QByteArray take() { return std::exchange(m_bytes, {}); }

private:
    QByteArray m_bytes;
    qint64 m_deadlineUs = 0;
};

// The quiet time that closes a frame on a line of this timing (see
// kMinimumGapUs; that alone without a character time).
qint64 frameGapUs(CharacterTime character);

// The shortest time a round of these measurement reads takes, one after the
// other: each request and the device's reply on the line and the quiet time
// that closes the reply (frameGapUs), in microseconds. Without a character
// time only the quiet times count.
qint64 pollRoundUs(const QList<Frame>& requests, CharacterTime character);

// The reading of a measurement exchange: the station, the registers of an ok
// reply and the channels as the value boxes show them; a failed exchange
// has its verdict and no values.
Reading readingOf(const ExchangeResult& r, const QDateTime& time);

// The registers a well-formed read reply carries (ADDR FN 2n DATA CRC), in order.
QList<std::uint16_t> registersOf(QByteArrayView reply);

} // namespace core
