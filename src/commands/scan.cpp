// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include "exchanger.h"
#include "monitor.h"
#include "serial/serialcontrol.h"

#include "core/frames.h"
#include "core/linetiming.h"

#include <algorithm>
#include <QDateTime>
#include <QSet>

namespace commands {

namespace {

// The scan reads the four channels at the window's default fields.
core::Frame probeFrame(int address) {
    return core::measurementReadBytes(QString::number(address), u"3", u"0", u"4");
}

QString lineSettings(int baud) {
    return QStringLiteral("%1,N,8,1").arg(baud);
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

std::optional<Responder> Scanner::probe(int address, int baud) {
    const core::Frame frame = probeFrame(address);
    const ExchangeOutcome first =
        m_exchanger.exchange(core::RequestKind::MeasurementRead, frame, 0);
    if (!first.done() || first.result.judgement.verdict == core::Verdict::Timeout)
        return std::nullopt;
    Responder r;
    r.address = address;
    r.baud = baud;
    ExchangeOutcome shown = first;
    if (isGarbled(first.result.judgement.verdict)) {
        r.warning = kGarbledWarning;
        // One more try for a clean first reading; the warning stays.
        const ExchangeOutcome again =
            m_exchanger.exchange(core::RequestKind::MeasurementRead, frame, 0);
        if (again.ok())
            shown = again;
    }
    r.reading = core::readingOf(shown.result, QDateTime::currentDateTime());
    r.rttMs = shown.result.rttMs;
    return r;
}

QList<Responder> Scanner::run(const ScanPlan& plan) {
    m_stopped = false;
    m_exchanger.resume();
    serial::SerialControl& comm = m_exchanger.comm();
    Monitor& monitor = m_exchanger.monitor();
    const QString settingsBefore = comm.settings();
    const int timeoutBefore = monitor.responseTimeoutMs();
    serial::LineSettings current;
    serial::parseLineSettings(settingsBefore, &current);
    const QList<int> bauds = plan.bauds.isEmpty() ? QList<int>{current.rate} : plan.bauds;

    const int total = steps(plan);
    int done = 0;
    QList<Responder> found;
    for (int baud : bauds) {
        if (m_stopped || !comm.setSettings(lineSettings(baud)))
            break;
        monitor.setResponseTimeoutMs(plan.timeoutMs > 0 ? plan.timeoutMs : defaultTimeoutMs(baud));
        QSet<int> here;
        for (int address = plan.from; address <= plan.to && !m_stopped; ++address) {
            if (auto r = probe(address, baud)) {
                here.insert(address);
                found.append(*r);
                emit responder(*r);
            }
            emit progress(++done, total);
        }
        if (m_stopped)
            break;
        const ExchangeOutcome query =
            m_exchanger.exchange(core::RequestKind::AddressQuery, core::addressQueryBytes(), 0);
        if (query.ok()) {
            const int address = static_cast<std::uint8_t>(query.result.reply[3]);
            emit addressQueryAnswered(baud, address);
            if (!here.contains(address)) {
                if (auto r = probe(address, baud)) {
                    r->viaAddressQuery = true;
                    found.append(*r);
                    emit responder(*r);
                }
            }
        } else if (query.done() && isGarbled(query.result.judgement.verdict)) {
            emit addressQueryGarbled(baud, query.result.judgement.verdict);
        }
        emit progress(++done, total);
    }
    comm.setSettings(settingsBefore);
    monitor.setResponseTimeoutMs(timeoutBefore);
    emit finished();
    return found;
}

} // namespace commands
