// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/exchange.h"
#include "core/frames.h"
#include "core/reading.h"
#include "core/task.h"
#include "core/verdict.h"

#include <optional>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

namespace commands {

class Exchanger;
struct ExchangeOutcome;

// What a scan tries: every address of a range at each rate of a list.
struct ScanPlan {
    int from = 1;
    int to = core::kHighestStation;
    QList<int> bauds;  // empty: the line's current rate
    int timeoutMs = 0; // per address; 0: Scanner::defaultTimeoutMs at each rate
};

// A station that answered the measurement read.
struct Responder {
    int address = 0;
    int baud = 0;
    core::Reading reading;       // the first reading (values when it was ok)
    std::optional<double> rttMs; // of that reading
    // Set when a reply at this address was garbled (bad CRC, another sender,
    // too long or too short): usually two sensors share the address.
    QString warning;
    bool viaAddressQuery = false; // found by the address query, outside the range
    // The reply came after the station's own exchange had closed (within a
    // later one, or while the line was drained); rttMs counts from the
    // station's own request.
    bool late = false;
};

// How far a scan got.
struct ScanSummary {
    // Every address at every rate was tried and every address query sent.
    bool complete = false;
    // The port went away: the scan ended there, with the port's reason.
    bool portLost = false;
    QString portError;
    // The last station a request went to, and at which rate; none before the first.
    std::optional<int> lastTried;
    int lastTriedBaud = 0;
    // The rates at which the address query went out.
    QList<int> queried;
    // Bytes dropped as no reply to the scan's requests: what arrived before
    // the first request or while the line was drained, and whole frames in
    // front of an exchange's reply that are no reply to its request (an
    // active upload, a late address-query reply, a reply from a station not
    // yet asked).
    qsizetype strayBytes = 0;
};

inline const QString kGarbledWarning =
    QStringLiteral("replies garbled — two sensors may share this address");

// The bus scan: the measurement read (function 3, registers 0..3) to each
// address in turn, then the address query, which a lone sensor answers
// whatever its address, once per rate. Shared by the window's scan and the
// command-line tool; it runs on the exchange path alone and leaves the line's
// rate and the engine's response timeout as it found them.
class Scanner : public QObject {
    Q_OBJECT
public:
    // Time allowed on top of the reply's own time on the line.
    static constexpr int kTimeoutMarginMs = 30;
    static constexpr int kMinimumTimeoutMs = 50;

    explicit Scanner(Exchanger& exchanger, QObject* parent = nullptr);

    // The reply's time on the line plus 3.5 characters, plus the margin, at
    // least kMinimumTimeoutMs.
    static int defaultTimeoutMs(int baud);
    // Number of steps a plan takes (progress's total).
    static int steps(const ScanPlan& plan);

    // Scans to the end, until stop() or until the port is lost; returns the
    // responders in the order found. A reply is credited to the station whose
    // address it carries: one from a station asked earlier at this rate that
    // gave no reply in time lists that station (late), never the one asked
    // when it arrived. Before the first request at each rate and after each
    // exchange without a clean reply, the line is drained (Exchanger::drain)
    // and what arrives is dropped and counted, unless it is such a late reply.
    core::Task<QList<Responder>> run(ScanPlan plan);
    void stop();
    bool stopped() const { return m_stopped; }
    // How far the last run got.
    const ScanSummary& summary() const { return m_summary; }

signals:
    void progress(int done, int total);
    // The measurement read went to the `tried`-th of the range's `addresses`
    // at this rate.
    void addressTried(int baud, int tried, int addresses);
    void responder(const commands::Responder& responder);
    // The address query got a clean reply naming this address.
    void addressQueryAnswered(int baud, int address);
    // The address query drew a garbled reply: several sensors answered at once.
    void addressQueryGarbled(int baud, core::Verdict verdict);
    void finished();

private:
    core::Task<std::optional<Responder>> probe(int address, int baud);
    // Takes off the front of `bytes` every whole frame that is no reply to
    // the request of kind `kind` to `asked` (-1: none), each credited or
    // counted; returns the rest. The last byte arrived at lastByteUs (0:
    // unknown).
    QByteArray peel(QByteArray bytes, core::RequestKind kind, int asked, qint64 lastByteUs,
                    int baud);
    // The exchange's bytes less the frames peel() takes, judged again.
    core::ExchangeResult ownPart(const core::ExchangeResult& r, int baud);
    // A whole frame that belongs to no request of this exchange, ending at
    // lastByteUs: a late reply is credited, anything else counted.
    void foreignFrame(const QByteArray& frame, qint64 lastByteUs, int baud);
    // Drains the line and deals with what it held, after `held` (bytes
    // already taken off it). Over a line of packets the drain lasts the
    // per-address timeout, unless a whole frame has come: a late reply, or
    // the rest of a frame begun, is waited for.
    core::Task<> drain(int baud, QByteArray held = {});
    // The line carries RTU bytes in packets (RTU over TCP): its silences are
    // the network's, no frame's end, and a reply is judged by its frame alone.
    bool overPackets();
    // True once the port has gone away; the summary then says so.
    bool lineLost(const ExchangeOutcome& o);
    void found(const Responder& r);

    Exchanger& m_exchanger;
    bool m_stopped = false;
    ScanSummary m_summary;
    QList<Responder> m_found;
    // The stations asked at the current rate that gave no reply in time, and
    // when their request was handed to the line (monotonic µs).
    QMap<int, qint64> m_silent;
    QSet<int> m_listed; // listed at the current rate
    int m_limitMs = 0;  // the current per-address timeout
};

// True for the verdicts that say bytes came back but not one clean reply.
bool isGarbled(core::Verdict v);

} // namespace commands
