// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor.h"

#include "core/linetiming.h"
#include "core/upload.h"
#include "sendsequence.h"
#include "serial/clock.h"
#include "session.h"

#include <algorithm>
#include <QMetaMethod>

namespace commands {

Monitor::Monitor(serial::SerialControl& comm, QObject* parent)
    : ExchangeWatch(parent), m_comm(comm) {
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &Monitor::onDeadline);
    connect(&comm, &serial::SerialControl::frameWritten, this, &Monitor::onWritten);
    connect(&comm, &serial::SerialControl::bytesArrived, this, &Monitor::onArrived);
}

Monitor::Monitor(Session& session, QObject* parent) : Monitor(session.MSComm1, parent) {
    connect(&session, &Session::requestWritten, this, &Monitor::expect);
}

core::CharacterTime Monitor::characterTime() const {
    return m_comm.characterTimeUs();
}

QDateTime Monitor::wallTime(qint64 atUs) const {
    const qint64 agoMs = (serial::monotonicUs() - atUs) / 1000;
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() -
                                          std::max<qint64>(0, agoMs));
}

// The command-line tool takes its readings from the exchanges and watches no
// traffic unless it logs it: what nobody listens to is not put together.
bool Monitor::heard(Signal which) const {
    static const QMetaMethod traffic = QMetaMethod::fromSignal(&Monitor::traffic);
    static const QMetaMethod reading = QMetaMethod::fromSignal(&Monitor::reading);
    return isSignalConnected(which == Signal::Traffic ? traffic : reading);
}

void Monitor::onWritten(const QByteArray& bytes, qint64 atUs) {
    // A new request ends whatever was still open: the device had its chance.
    if (m_exchange.active())
        closeExchange(atUs);
    if (m_unsolicited.active())
        closeUnsolicited();
    m_pendingFrame = bytes;
    m_pendingUs = atUs;
    if (heard(Signal::Traffic))
        emit traffic(
            {wallTime(atUs), core::Direction::Tx, bytes, std::nullopt, 0, std::nullopt, false});
    // A request named before it went out: it waited for the line. Older
    // names were of requests that never went out.
    const auto named =
        std::find_if(m_expected.begin(), m_expected.end(),
                     [&bytes](const Expected& e) { return bytesOf(e.frame) == bytes; });
    if (named != m_expected.end()) {
        const Expected e = *named;
        m_expected.erase(m_expected.begin(), named + 1);
        open(e.kind, e.frame, e.silent);
    }
}

void Monitor::expect(core::RequestKind kind, const core::Frame& frame) {
    if (m_pendingFrame == bytesOf(frame)) {
        open(kind, frame, m_silenceExpected);
        return;
    }
    // Not on the line yet: it opens when it is written.
    m_expected.push_back({kind, frame, m_silenceExpected});
    if (m_expected.size() > kExpectedKept)
        m_expected.pop_front();
}

void Monitor::open(core::RequestKind kind, const core::Frame& frame, bool silent) {
    const core::CharacterTime character = characterTime();
    const int timeout = std::max(
        m_timeoutMs, static_cast<int>(core::minimumResponseTimeoutMs(kind, frame, character)));
    m_exchange.begin(kind, frame, m_pendingUs, character, timeout, m_comm.replyEnd());
    m_exchangeSilent = silent;
    m_pendingFrame.clear();
    m_comm.setTapHint(m_exchange.bytesAwaited());
    schedule();
}

void Monitor::onArrived(const QByteArray& chunk, qint64 atUs) {
    if (m_exchange.active()) {
        m_exchange.add(chunk, atUs);
        m_comm.setTapHint(m_exchange.bytesAwaited());
    } else {
        m_unsolicited.add(chunk, atUs, characterTime());
    }
    schedule();
}

void Monitor::schedule() {
    qint64 due = -1;
    if (m_exchange.active())
        due = m_exchange.deadlineUs();
    if (m_unsolicited.active())
        due = due < 0 ? m_unsolicited.deadlineUs() : std::min(due, m_unsolicited.deadlineUs());
    if (due < 0) {
        m_deadline.stop();
        m_dueUs = -1;
        return;
    }
    // Most bytes of a reply leave the deadline where it was (the response
    // timeout until the reply is whole): the timer then runs on untouched.
    if (m_deadline.isActive() && due == m_dueUs)
        return;
    m_dueUs = due;
    const qint64 waitUs = due - serial::monotonicUs();
    m_deadline.start(static_cast<int>(std::clamp<qint64>((waitUs + 999) / 1000, 0, 1 << 30)));
}

void Monitor::onDeadline() {
    // Bytes the control has not woken up for yet belong to the exchange.
    m_comm.fetchPending();
    const qint64 now = serial::monotonicUs();
    if (m_exchange.active() && m_exchange.deadlineUs() <= now)
        closeExchange(now);
    if (m_unsolicited.active() && m_unsolicited.deadlineUs() <= now)
        closeUnsolicited();
    schedule();
}

void Monitor::closeExchange(qint64 nowUs) {
    const core::ExchangeResult r = m_exchange.close(nowUs);
    // Stray bytes are timed byte by byte.
    m_comm.setTapHint(1);
    m_last = r;
    m_lastSilent = m_exchangeSilent && r.judgement.verdict == core::Verdict::Timeout;
    if (!m_lastSilent)
        m_stats.add(r.request[0], r.judgement.verdict, r.rttMs);
    const bool traced = heard(Signal::Traffic);
    const bool read = r.kind == core::RequestKind::MeasurementRead && heard(Signal::Reading);
    const QDateTime at = traced || read ? wallTime(nowUs) : QDateTime();
    const core::Direction dir = r.reply.isEmpty() ? core::Direction::None : core::Direction::Rx;
    if (traced)
        emit traffic({at, dir, r.reply, r.judgement.verdict, r.judgement.exceptionCode, r.rttMs,
                      m_lastSilent});
    emit exchangeClosed(r);
    if (read)
        emit reading(core::readingOf(r, at));
}

void Monitor::setListening(bool on) {
    if (on == m_listening)
        return;
    m_listening = on;
    emit listeningChanged(on);
}

void Monitor::closeUnsolicited() {
    const QByteArray bytes = m_unsolicited.take();
    const QDateTime now = QDateTime::currentDateTime();
    if (m_listening) {
        for (const QByteArray& frame : core::splitUploads(bytes))
            hearUpload(frame, now);
        return;
    }
    const core::Judgement j = core::judgeUnsolicited(bytes);
    // Stray bytes count; an active upload is no request and counts nowhere.
    if (j.verdict != core::Verdict::Ok)
        m_stats.add(static_cast<std::uint8_t>(bytes[0]), j.verdict, std::nullopt);
    emit traffic(
        {now, core::Direction::Rx, bytes, j.verdict, j.exceptionCode, std::nullopt, false});
}

namespace {

// An upload's judgement in the verdicts of the traffic rows.
core::Verdict uploadVerdict(const core::DecodedUpload& d, QByteArrayView frame) {
    if (!d.fault)
        return core::Verdict::Ok;
    switch (*d.fault) {
    case core::UploadFault::Length:
        return frame.size() < core::kUploadLength ? core::Verdict::Short : core::Verdict::Long;
    case core::UploadFault::Crc:
        return core::Verdict::Crc;
    case core::UploadFault::Form:
        break;
    }
    // A good checksum on another frame than an upload.
    return static_cast<std::uint8_t>(frame[1]) != 3 ? core::Verdict::Function
                                                    : core::Verdict::Unsolicited;
}

} // namespace

void Monitor::hearUpload(const QByteArray& frame, const QDateTime& time) {
    const core::DecodedUpload d = core::decodeUpload(frame, time);
    const core::Verdict verdict = uploadVerdict(d, frame);
    // A bad frame counts as stray bytes: it answers no request.
    if (!d.ok())
        m_stats.add(static_cast<std::uint8_t>(frame[0]), core::Verdict::Unsolicited, std::nullopt);
    emit traffic({time, core::Direction::Rx, frame, verdict, 0, std::nullopt, false});
    if (d.ok() && (m_uploadStation == 0 || d.reading.address == m_uploadStation))
        emit uploadHeard(d.reading);
}

} // namespace commands
