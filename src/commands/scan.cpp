// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include "exchanger.h"
#include "monitor.h"
#include "serial/serialcontrol.h"

#include "core/frames.h"
#include "core/linetiming.h"

#include <algorithm>
#include <QDateTime>
#include <QElapsedTimer>

namespace commands {

namespace {

// The scan reads the channels at the window's default fields.
core::Frame probeFrame(int address) {
    return core::measurementReadBytes(core::MeasurementRead{static_cast<std::uint8_t>(address)});
}

qsizetype probeReplyLength() {
    static const qsizetype n =
        core::replyLengthFor(core::RequestKind::MeasurementRead, probeFrame(1));
    return n;
}

qsizetype queryReplyLength() {
    static const qsizetype n =
        core::replyLengthFor(core::RequestKind::AddressQuery, core::addressQueryBytes());
    return n;
}

// The station that a whole, correct probe reply at the front of `bytes`
// comes from: the address it carries.
std::optional<int> probeReplySender(QByteArrayView bytes) {
    const qsizetype n = probeReplyLength();
    if (bytes.size() < n)
        return std::nullopt;
    core::Frame asked = probeFrame(1);
    asked[0] = static_cast<std::uint8_t>(bytes[0]);
    if (core::judgeReply(core::RequestKind::MeasurementRead, asked, bytes.first(n)).verdict !=
        core::Verdict::Ok)
        return std::nullopt;
    return asked[0];
}

bool addressQueryReplyAt(QByteArrayView bytes) {
    const qsizetype n = queryReplyLength();
    return bytes.size() >= n && core::judgeReply(core::RequestKind::AddressQuery,
                                                 core::addressQueryBytes(), bytes.first(n))
                                        .verdict == core::Verdict::Ok;
}

// The length of a well-formed read reply at the front of `bytes`
// (ADDR 03 2n DATA CRC, as a probe reply or an active upload is), or 0.
qsizetype readReplyLengthAt(QByteArrayView bytes) {
    // Address, function, byte count and CRC around the data.
    constexpr qsizetype kOverhead = 5;
    if (bytes.size() < 3)
        return 0;
    const qsizetype n = static_cast<std::uint8_t>(bytes[2]) + kOverhead;
    return bytes.size() >= n && core::judgeUnsolicited(bytes.first(n)).verdict == core::Verdict::Ok
               ? n
               : 0;
}

// The length of a whole frame at the front of `bytes` that is no reply to
// the request of kind `kind` to `asked`: a read reply from another station
// or of another length (an active upload), or an address-query reply within
// a probe. 0 when there is none.
qsizetype foreignLength(QByteArrayView bytes, core::RequestKind kind, int asked) {
    const bool query = kind == core::RequestKind::AddressQuery;
    if (const qsizetype n = readReplyLengthAt(bytes)) {
        const bool own =
            !query && n == probeReplyLength() && static_cast<std::uint8_t>(bytes[0]) == asked;
        return own ? 0 : n;
    }
    if (!query && addressQueryReplyAt(bytes))
        return queryReplyLength();
    return 0;
}

} // namespace

bool isGarbled(core::Verdict v) {
    using core::Verdict;
    return v == Verdict::Crc || v == Verdict::Address || v == Verdict::Long ||
           v == Verdict::Short || v == Verdict::Function;
}

Scanner::Scanner(Exchanger& exchanger, QObject* parent) : QObject(parent), m_exchanger(exchanger) {}

int Scanner::defaultTimeoutMs(int baud) {
    const double line =
        core::minimumResponseTimeoutMs(core::RequestKind::MeasurementRead, probeFrame(1), baud);
    return std::max(kMinimumTimeoutMs, static_cast<int>(line) + kTimeoutMarginMs);
}

int Scanner::steps(const ScanPlan& plan) {
    const int addresses = std::max(0, plan.to - plan.from + 1);
    return (addresses + 1) * static_cast<int>(std::max<qsizetype>(1, plan.bauds.size()));
}

void Scanner::stop() {
    m_stopped = true;
    m_exchanger.stop();
}

bool Scanner::lineLost(const ExchangeOutcome& o) {
    serial::SerialControl& comm = m_exchanger.comm();
    const bool lost = (!o.done() && o.status != ExchangeStatus::Stopped) || !comm.portOpen();
    if (lost && !m_summary.portLost) {
        m_summary.portLost = true;
        m_summary.portError = comm.lastError();
    }
    return lost;
}

void Scanner::found(const Responder& r) {
    m_found.append(r);
    m_listed.insert(r.address);
    emit responder(r);
}

void Scanner::foreignFrame(const QByteArray& frame, qint64 lastByteUs, int baud) {
    const auto sender = probeReplySender(frame);
    if (!sender || !m_silent.contains(*sender)) {
        m_summary.strayBytes += frame.size();
        return;
    }
    const qint64 writtenUs = m_silent.take(*sender);
    core::ExchangeResult late;
    late.request = core::bytesOf(core::checksummed(probeFrame(*sender)));
    late.reply = frame;
    late.judgement = {core::Verdict::Ok};
    late.writtenUs = writtenUs;
    if (lastByteUs > 0)
        late.rttMs =
            core::roundTripMs(writtenUs, static_cast<int>(late.request.size()), lastByteUs, baud);
    Responder r;
    r.address = *sender;
    r.baud = baud;
    r.reading = core::readingOf(late, QDateTime::currentDateTime());
    r.rttMs = late.rttMs;
    r.late = true;
    found(r);
}

QByteArray Scanner::peel(QByteArray bytes, core::RequestKind kind, int asked, qint64 lastByteUs,
                         int baud) {
    while (const qsizetype n = foreignLength(bytes, kind, asked)) {
        // A frame in front of others ended as many character times before the last byte.
        const qint64 behindUs =
            static_cast<qint64>(core::frameTimeUs(static_cast<int>(bytes.size() - n), baud));
        foreignFrame(bytes.first(n), lastByteUs > 0 ? lastByteUs - behindUs : 0, baud);
        bytes.remove(0, n);
    }
    return bytes;
}

core::ExchangeResult Scanner::ownPart(const core::ExchangeResult& r, int baud) {
    // The last byte came at the end of the round trip.
    const qint64 lastByteUs =
        r.rttMs
            ? r.writtenUs +
                  static_cast<qint64>(core::frameTimeUs(static_cast<int>(r.request.size()), baud) +
                                      *r.rttMs * 1000)
            : 0;
    const QByteArray rest = peel(r.reply, r.kind, r.station(), lastByteUs, baud);
    if (rest.size() == r.reply.size())
        return r;
    core::ExchangeResult own = r;
    own.reply = rest;
    own.judgement = core::judgeReply(r.kind, r.request, rest);
    if (rest.isEmpty())
        own.rttMs.reset();
    return own;
}

bool Scanner::overPackets() {
    const serial::LineClient& comm = m_exchanger.comm();
    return !comm.characterTimeUs() && comm.replyEnd() == core::ReplyEnd::Silence;
}

core::Task<> Scanner::drain(int baud, QByteArray held) {
    QElapsedTimer since;
    since.start();
    for (;;) {
        const Drained d =
            co_await m_exchanger.drain(std::max(0, m_limitMs - static_cast<int>(since.elapsed())));
        // Nobody was asked: any whole read or address-query reply is foreign.
        const qsizetype before = held.size() + d.bytes.size();
        held = peel(held + d.bytes, core::RequestKind::MeasurementRead, -1, d.lastByteUs, baud);
        const bool frameTaken = held.size() < before;
        // Over a network a silence is no frame's end: a late reply, or the
        // rest of one begun, may come until the limit, unless one has.
        if (!overPackets() || (frameTaken && held.isEmpty()) || since.elapsed() >= m_limitMs ||
            m_exchanger.stopped())
            break;
    }
    m_summary.strayBytes += held.size();
}

core::Task<std::optional<Responder>> Scanner::probe(int address, int baud) {
    const core::Frame frame = probeFrame(address);
    const ExchangeOutcome first =
        co_await m_exchanger.exchange(core::RequestKind::MeasurementRead, frame, 0);
    if (first.attempts > 0) {
        m_summary.lastTried = address;
        m_summary.lastTriedBaud = baud;
    }
    if (!first.done()) {
        lineLost(first);
        co_return std::nullopt;
    }
    const core::ExchangeResult own = ownPart(first.result, baud);
    // A gateway that says the device did not answer lists no station either.
    // Over a network a reply cut short at the timeout may be on its way
    // still: it is judged as a frame once it has come (late), not garbled.
    const bool onItsWay = own.judgement.verdict == core::Verdict::Short && overPackets();
    if (core::deviceSilent(own.judgement.verdict) || onItsWay) {
        m_silent.insert(address, first.result.writtenUs);
        // A named value: a temporary made inside the co_await's expression
        // is destroyed twice by GCC 12.
        QByteArray begun;
        if (onItsWay)
            begun = own.reply;
        if (!lineLost(first))
            co_await drain(baud, begun);
        co_return std::nullopt;
    }
    Responder r;
    r.address = address;
    r.baud = baud;
    core::ExchangeResult shown = own;
    if (isGarbled(own.judgement.verdict)) {
        r.warning = kGarbledWarning;
        // One more try for a clean first reading; the warning stays.
        if (!lineLost(first)) {
            const ExchangeOutcome again =
                co_await m_exchanger.exchange(core::RequestKind::MeasurementRead, frame, 0);
            if (again.done()) {
                const core::ExchangeResult retried = ownPart(again.result, baud);
                if (retried.ok())
                    shown = retried;
            }
            lineLost(again);
        }
    }
    r.reading = core::readingOf(shown, QDateTime::currentDateTime());
    r.rttMs = shown.rttMs;
    co_return r;
}

core::Task<QList<Responder>> Scanner::run(ScanPlan plan) {
    m_stopped = false;
    m_summary = {};
    m_found.clear();
    m_exchanger.resume();
    serial::LineClient& comm = m_exchanger.comm();
    serial::LineEngine& engine = comm.engine();
    const QString settingsBefore = comm.settings();
    const int timeoutBefore = engine.responseTimeoutMs();
    serial::LineSettings current;
    serial::parseLineSettings(settingsBefore, &current);
    const QList<int> bauds = plan.bauds.isEmpty() ? QList<int>{current.rate} : plan.bauds;

    const int total = steps(plan);
    int done = 0;
    const auto over = [this] { return m_stopped || m_summary.portLost; };
    for (int baud : bauds) {
        if (over() || !comm.setSettings(serial::lineSettingsText(
                          {baud, current.parity, current.dataBits, current.stopBits})))
            break;
        m_limitMs = plan.timeoutMs > 0 ? plan.timeoutMs : defaultTimeoutMs(baud);
        engine.setResponseTimeoutMs(m_limitMs);
        m_silent.clear();
        m_listed.clear();
        // What is on the line before the first request is no reply to it.
        co_await drain(baud);
        for (int address = plan.from; address <= plan.to && !over(); ++address) {
            if (const std::optional<Responder> r = co_await probe(address, baud))
                found(*r);
            emit addressTried(baud, address - plan.from + 1, plan.to - plan.from + 1);
            emit progress(++done, total);
        }
        if (over())
            break;
        const ExchangeOutcome query = co_await m_exchanger.exchange(core::RequestKind::AddressQuery,
                                                                    core::addressQueryBytes(), 0);
        if (query.attempts > 0)
            m_summary.queried << baud;
        if (!query.done()) {
            lineLost(query);
            break;
        }
        const core::ExchangeResult answer = ownPart(query.result, baud);
        if (answer.ok()) {
            const int address = static_cast<std::uint8_t>(answer.reply[3]);
            emit addressQueryAnswered(baud, address);
            if (!m_listed.contains(address) && !lineLost(query)) {
                if (std::optional<Responder> r = co_await probe(address, baud)) {
                    r->viaAddressQuery = true;
                    found(*r);
                }
            }
        } else if (isGarbled(answer.judgement.verdict)) {
            emit addressQueryGarbled(baud, answer.judgement.verdict);
        } else if (!lineLost(query)) {
            co_await drain(baud);
        }
        emit progress(++done, total);
    }
    m_summary.complete = !over() && m_summary.queried.size() == bauds.size();
    comm.setSettings(settingsBefore);
    engine.setResponseTimeoutMs(timeoutBefore);
    emit finished();
    co_return m_found;
}

} // namespace commands
