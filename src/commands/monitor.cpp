// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor.h"

#include "core/upload.h"
#include "serial/clock.h"

#include <algorithm>
#include <QMetaMethod>

namespace commands {

Monitor::Monitor(serial::LineEngine& engine, QObject* parent) : QObject(parent), m_engine(engine) {
    connect(&engine, &serial::LineEngine::exchangeClosed, this, &Monitor::onClosed);
    connect(&engine, &serial::LineEngine::unsolicited, this, &Monitor::onUnsolicited);
    connect(&engine.line(), &serial::SerialControl::bytesDropped, this, &Monitor::onDropped);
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

void Monitor::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&Monitor::traffic) && !m_writes)
        m_writes = connect(&m_engine, &serial::LineEngine::written, this, &Monitor::onWritten);
}

void Monitor::disconnectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&Monitor::traffic) && !heard(Signal::Traffic))
        disconnect(std::exchange(m_writes, {}));
}

void Monitor::onWritten(const QByteArray& bytes, qint64 atUs) {
    if (heard(Signal::Traffic))
        emit traffic(
            {wallTime(atUs), core::Direction::Tx, bytes, std::nullopt, 0, std::nullopt, false, {}});
}

void Monitor::onClosed(const serial::Outcome& o) {
    const core::ExchangeResult& r = o.result;
    m_last = r;
    m_lastSilent = o.expectedSilence;
    if (!m_lastSilent)
        m_stats.add(r.station(), r.judgement.verdict, r.rttMs);
    const bool traced = heard(Signal::Traffic);
    const bool read = r.kind == core::RequestKind::MeasurementRead && heard(Signal::Reading);
    const QDateTime at = traced || read ? wallTime(o.closedUs) : QDateTime();
    const core::Direction dir = r.reply.isEmpty() ? core::Direction::None : core::Direction::Rx;
    if (traced)
        emit traffic({at,
                      dir,
                      r.reply,
                      r.judgement.verdict,
                      r.judgement.exceptionCode,
                      r.rttMs,
                      m_lastSilent,
                      {}});
    emit exchangeClosed(r);
    if (read)
        emit reading(core::readingOf(r, at), o.client);
}

void Monitor::setListening(bool on) {
    if (on == m_listening)
        return;
    m_listening = on;
    m_uploadStart.clear();
    emit listeningChanged(on);
}

void Monitor::onUnsolicited(const QByteArray& bytes, bool goesOn) {
    const QDateTime now = QDateTime::currentDateTime();
    if (m_listening) {
        QList<QByteArray> frames = core::splitUploads(std::exchange(m_uploadStart, {}) + bytes);
        // Uploads back to back on a line never quiet: the block's cut may
        // fall inside one, whose start then goes with the next block.
        if (goesOn && !frames.isEmpty() && frames.last().size() < core::kUploadLength)
            m_uploadStart = frames.takeLast();
        for (const QByteArray& frame : frames)
            hearUpload(frame, now);
        return;
    }
    const core::Judgement j = core::judgeUnsolicited(bytes);
    // Stray bytes count; an active upload is no request and counts nowhere.
    if (j.verdict != core::Verdict::Ok)
        m_stats.add(static_cast<std::uint8_t>(bytes[0]), j.verdict, std::nullopt);
    emit traffic(
        {now, core::Direction::Rx, bytes, j.verdict, j.exceptionCode, std::nullopt, false, {}});
}

// Counted in any case; a row only for whoever watches the traffic.
void Monitor::onDropped(const QByteArray& bytes, core::Dropped reason, qint64 atUs) {
    m_stats.addDropped();
    if (heard(Signal::Traffic))
        emit traffic({wallTime(atUs), core::Direction::Rx, bytes, std::nullopt, 0, std::nullopt,
                      false, reason});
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
    emit traffic({time, core::Direction::Rx, frame, verdict, 0, std::nullopt, false, {}});
    emit uploadDecoded(d, frame);
    if (d.ok() && (m_uploadStation == 0 || d.reading.address == m_uploadStation))
        emit uploadHeard(d.reading);
}

} // namespace commands
