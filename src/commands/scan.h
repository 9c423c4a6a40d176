// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"
#include "core/verdict.h"

#include <optional>
#include <QList>
#include <QObject>
#include <QString>

namespace commands {

class Exchanger;

// What a scan tries: every address of a range at each rate of a list.
struct ScanPlan {
    int from = 1;
    int to = 247;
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
};

inline const QString kGarbledWarning =
    QStringLiteral("replies garbled — two sensors may share this address");

// The bus scan: the measurement read (function 3, registers 0..3) to each
// address in turn, then the address query, which a lone sensor answers
// whatever its address, once per rate. Shared by the window's scan and the
// command-line tool; it runs on the exchange path alone and leaves the line's
// rate and the monitor's response timeout as it found them.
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

    // Scans to the end or until stop(); returns the responders in the order found.
    QList<Responder> run(const ScanPlan& plan);
    void stop();
    bool stopped() const { return m_stopped; }

signals:
    void progress(int done, int total);
    void responder(const commands::Responder& responder);
    // The address query got a clean reply naming this address.
    void addressQueryAnswered(int baud, int address);
    // The address query drew a garbled reply: several sensors answered at once.
    void addressQueryGarbled(int baud, core::Verdict verdict);
    void finished();

private:
    std::optional<Responder> probe(int address, int baud);

    Exchanger& m_exchanger;
    bool m_stopped = false;
};

// True for the verdicts that say bytes came back but not one clean reply.
bool isGarbled(core::Verdict v);

} // namespace commands
