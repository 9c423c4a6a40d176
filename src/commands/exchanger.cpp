// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchanger.h"

#include "monitor.h"
#include "sendsequence.h"
#include "serial/serialcontrol.h"

#include <optional>
#include <QEventLoop>
#include <QTimer>

namespace commands {

core::Frame checksummed(core::Frame frame) {
    const std::uint16_t crc = core::crc16Modbus(frame.data(), 6);
    frame[6] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[7] = static_cast<std::uint8_t>(crc >> 8);
    return frame;
}

Exchanger::Exchanger(serial::SerialControl& comm, Monitor& monitor, QObject* parent)
    : QObject(parent), m_comm(comm), m_monitor(monitor) {}

ExchangeOutcome Exchanger::exchange(core::RequestKind kind, const core::Frame& frame) {
    return exchange(kind, frame, m_retries);
}

ExchangeOutcome Exchanger::exchange(core::RequestKind kind, const core::Frame& frame, int retries) {
    const core::Frame request = checksummed(frame);
    const QByteArray bytes = bytesOf(request);
    ExchangeOutcome outcome;
    for (;;) {
        if (m_stopped) {
            outcome.status = ExchangeStatus::Stopped;
            return outcome;
        }
        prepareReceive(m_comm);
        if (!m_comm.output(bytes)) {
            outcome.status = ExchangeStatus::NotSent;
            return outcome;
        }
        ++outcome.attempts;
        m_monitor.expect(kind, request);
        if (!m_monitor.exchangeOpen()) {
            outcome.status = ExchangeStatus::NotSent;
            return outcome;
        }

        std::optional<core::ExchangeResult> closed;
        QEventLoop wait;
        const auto c = connect(&m_monitor, &Monitor::exchangeClosed, &wait,
                               [&](const core::ExchangeResult& r) {
                                   closed = r;
                                   wait.quit();
                               });
        m_wait = &wait;
        wait.exec();
        m_wait = nullptr;
        disconnect(c);
        // What arrived belongs to this exchange: the next one starts clean.
        m_comm.input();

        if (!closed) {
            outcome.status = ExchangeStatus::Stopped;
            return outcome;
        }
        emit attempted(*closed);
        outcome.status = ExchangeStatus::Done;
        outcome.result = *closed;
        const core::Verdict v = closed->judgement.verdict;
        if (v == core::Verdict::Ok || v == core::Verdict::Exception || outcome.attempts > retries)
            return outcome;
    }
}

bool Exchanger::pause(int ms) {
    if (m_stopped)
        return false;
    QEventLoop wait;
    QTimer::singleShot(ms, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    m_wait = &wait;
    wait.exec();
    m_wait = nullptr;
    return !m_stopped;
}

void Exchanger::stop() {
    m_stopped = true;
    if (m_wait)
        m_wait->quit();
}

} // namespace commands
