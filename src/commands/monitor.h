// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/exchange.h"
#include "core/exchangestats.h"
#include "core/trafficlog.h"
#include "core/upload.h"
#include "serial/lineengine.h"

#include <deque>
#include <optional>
#include <QDateTime>
#include <QObject>

namespace commands {

// One frame on the line as the traffic monitor and the traffic log show it:
// a request written (TX), a reply or stray bytes received (RX) with their
// verdict and round trip, or a request that got nothing (a timeout, no bytes).
struct TrafficEvent {
    QDateTime time; // local time of the frame's last byte
    core::Direction direction = core::Direction::Tx;
    QByteArray bytes;
    std::optional<core::Verdict> verdict; // none on a TX line
    int exceptionCode = 0;
    std::optional<double> rttMs;
    // A read meant to get no reply got none (the old address after an
    // address change): no failure.
    bool expectedSilence = false;
    // Bytes received that the line dropped before any exchange saw them
    // (an RX row without a verdict), and why.
    std::optional<core::Dropped> dropped = std::nullopt;
};

// Watches a line's exchanges without touching the line: every frame the
// engine writes, every exchange it closes, every stray byte it gathers and
// every byte the line dropped below it, as traffic rows, counters and
// readings. It decides nothing: when an
// exchange closes, and how its reply is judged, is the engine's (serial::LineEngine).
class Monitor : public QObject {
    Q_OBJECT
public:
    explicit Monitor(serial::LineEngine& engine, QObject* parent = nullptr);

    serial::LineEngine& engine() { return m_engine; }

    // Listening to active uploads ("监听上传"). While on, the bytes that
    // arrive with no request outstanding are cut into frames
    // (core::splitUploads); each frame is a traffic row of its own with its
    // judgement as an upload, and each good upload is told by uploadHeard()
    // as a reading without a round trip. Off, such bytes are one row judged
    // as stray bytes, and no reading. Nothing is ever written on the line
    // for it.
    void setListening(bool on);
    bool isListening() const { return m_listening; }
    // While listening, only this station's good uploads are told (1..247), or
    // every station's (0). The others' are rows all the same.
    void setUploadStation(int address) { m_uploadStation = address; }
    int uploadStation() const { return m_uploadStation; }

    const core::ExchangeStats& stats() const { return m_stats; }
    void resetStats() { m_stats.reset(); }
    // The exchange closed last.
    const std::optional<core::ExchangeResult>& last() const { return m_last; }
    // The exchange closed last was a read meant to get no reply, and got none.
    bool lastWasExpectedSilence() const { return m_lastSilent; }

signals:
    void traffic(const commands::TrafficEvent& event);
    // A measurement read closed: its reading (values only when it was ok),
    // and the client whose read it was.
    void reading(const core::Reading& reading, const serial::LineClient* client);
    // While listening, a good active upload was heard: its station's reading.
    void uploadHeard(const core::Reading& reading);
    // While listening, each frame cut from the bytes that came with no
    // request outstanding, decoded as an upload (good or not), whatever
    // its station.
    void uploadDecoded(const core::DecodedUpload& decoded, const QByteArray& frame);
    void listeningChanged(bool on);
    // An exchange closed and was counted.
    void exchangeClosed(const core::ExchangeResult& result);

protected:
    // The requests written are watched while anybody watches the traffic.
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void onWritten(const QByteArray& bytes, qint64 atUs);
    void onClosed(const serial::Outcome& outcome);
    void onUnsolicited(const QByteArray& bytes, bool goesOn);
    void onDropped(const QByteArray& bytes, core::Dropped reason, qint64 atUs);
    void hearUpload(const QByteArray& frame, const QDateTime& time);
    QDateTime wallTime(qint64 atUs) const;
    enum class Signal { Traffic, Reading };
    bool heard(Signal which) const;

    serial::LineEngine& m_engine;
    QMetaObject::Connection m_writes;
    core::ExchangeStats m_stats;
    std::optional<core::ExchangeResult> m_last;
    bool m_lastSilent = false;
    bool m_listening = false;
    int m_uploadStation = 0;
    // While listening: the start of an upload at the end of a block the
    // engine cut while the line went on, put before the next block.
    QByteArray m_uploadStart;
};

} // namespace commands
