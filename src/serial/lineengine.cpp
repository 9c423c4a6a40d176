// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineengine.h"

#include "clock.h"

#include "core/linetiming.h"

#include <algorithm>
#include <QCoreApplication>

namespace serial {

LineEngine::LineEngine(SerialControl& line, QObject* parent) : QObject(parent), m_line(line) {
    connect(&m_line, &SerialControl::OnComm, this, &LineEngine::onLineComm);
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &LineEngine::onDeadline);
    m_lateWait.setSingleShot(true);
    connect(&m_lateWait, &QTimer::timeout, this, &LineEngine::endLateWait);
    connect(&m_line, &SerialControl::frameWritten, this, &LineEngine::onWritten);
    connect(&m_line, &SerialControl::bytesArrived, this, &LineEngine::onArrived);
}

LineEngine::~LineEngine() = default;

LineClient& LineEngine::addClient() {
    m_clients.push_back(std::unique_ptr<LineClient>(new LineClient(*this)));
    LineClient& client = *m_clients.back();
    if (!m_owner)
        m_owner = &client;
    return client;
}

bool LineEngine::heldElsewhere(const SerialControl& client) const {
    return m_holder && static_cast<const SerialControl*>(m_holder) != &client;
}

bool LineEngine::mayWrite(const LineClient& client) const {
    if (m_holder && m_holder != &client)
        return false;
    if (m_lateWait.isActive())
        return false;
    // A client's new request ends its own exchange, as on a comm control;
    // another client's exchange runs to its verdict first.
    return !exchangeOpen() || m_sender == &client;
}

bool LineEngine::submit(LineClient& client, const QByteArray& bytes) {
    if (client.waiting()) {
        client.m_pending = bytes;
        return true;
    }
    // Waiting clients that may go go first, so that a client writing again
    // and again over its own exchange never keeps the others off the line;
    // those kept off by a hold do not keep the holder waiting.
    const bool othersFirst = std::any_of(m_waiting.begin(), m_waiting.end(),
                                         [this](const LineClient* c) { return mayWrite(*c); });
    if (!othersFirst && mayWrite(client))
        return write(client, bytes);
    client.m_pending = bytes;
    m_waiting.push_back(&client);
    return true;
}

bool LineEngine::write(LineClient& client, const QByteArray& bytes) {
    giveReceiveSide(&client);
    m_sender = &client;
    m_writing = true;
    const bool written = m_line.output(bytes);
    m_writing = false;
    if (written) {
        m_refusedFrame.clear();
        m_refusedClient = nullptr;
        emit client.requestWritten(bytes);
    } else {
        refused(client, bytes);
    }
    return written;
}

void LineEngine::refused(const LineClient& client, const QByteArray& bytes) {
    const auto named = std::find_if(m_expected.begin(), m_expected.end(),
                                    [&bytes](const Expected& e) { return e.frame == bytes; });
    if (named == m_expected.end()) {
        m_refusedFrame = bytes;
        m_refusedClient = &client;
        return;
    }
    const Expected e = *named;
    m_expected.erase(m_expected.begin(), named + 1);
    tellNotSent(&client, e.kind, e.frame);
}

void LineEngine::tellNotSent(const LineClient* client, core::RequestKind kind,
                             const QByteArray& frame) {
    Outcome o;
    o.closedUs = monotonicUs();
    o.result.kind = kind;
    o.result.request = frame;
    o.result.judgement = {core::Verdict::NotSent};
    o.result.writtenUs = o.closedUs;
    o.result.closedUs = o.closedUs;
    o.result.reason = m_line.lastError();
    if (o.result.reason.isEmpty())
        o.result.reason = QCoreApplication::translate("serial", "串口未打开");
    o.client = client;
    emit exchangeClosed(o);
}

void LineEngine::pump() {
    while (!m_writing) {
        const auto next = std::find_if(m_waiting.begin(), m_waiting.end(),
                                       [this](const LineClient* c) { return mayWrite(*c); });
        if (next == m_waiting.end())
            return;
        LineClient& client = **next;
        m_waiting.erase(next);
        const QByteArray bytes = std::exchange(client.m_pending, QByteArray());
        if (!write(client, bytes))
            emit client.requestDropped(bytes);
    }
}

void LineEngine::giveReceiveSide(LineClient* client) {
    if (m_owner == client)
        return;
    m_owner = client;
    // What arrived so far was the old owner's.
    m_line.input();
    m_line.setRThreshold(client->m_threshold);
}

void LineEngine::onLineComm() {
    const int event = m_line.commEvent();
    if (event == kEvPortLost) {
        // No reply can come now: the exchange open ends at once, not sent.
        if (m_exchange.active()) {
            const core::ExchangeResult r = m_exchange.close(monotonicUs());
            m_deadline.stop();
            m_dueUs = -1;
            tellNotSent(std::exchange(m_exchangeClient, nullptr), r.kind, r.request);
        }
        for (const auto& c : m_clients)
            c->raise(event);
        // What waits for the line is refused by it now, each told not sent.
        if (!m_holder && !m_clients.empty())
            giveReceiveSide(m_clients.front().get());
        pump();
        return;
    }
    if (m_owner)
        m_owner->raise(event);
}

void LineEngine::onWritten(const QByteArray& bytes, qint64 atUs) {
    // A new request ends whatever was still open: the device had its chance.
    if (m_exchange.active())
        closeExchange(atUs);
    if (m_unsolicited.active())
        closeUnsolicited();
    m_pendingFrame = bytes;
    m_pendingUs = atUs;
    m_pendingClient = m_sender;
    emit written(bytes, atUs);
    // A request named before it went out: it waited for the line. Older
    // names were of requests that never went out.
    const auto named = std::find_if(m_expected.begin(), m_expected.end(),
                                    [&bytes](const Expected& e) { return e.frame == bytes; });
    if (named != m_expected.end()) {
        const Expected e = *named;
        m_expected.erase(m_expected.begin(), named + 1);
        open(e.kind, e.frame, e.silent);
    }
}

void LineEngine::expect(core::RequestKind kind, const QByteArray& frame) {
    if (m_refusedClient && m_refusedFrame == frame) {
        m_refusedFrame.clear();
        tellNotSent(std::exchange(m_refusedClient, nullptr), kind, frame);
        return;
    }
    if (m_pendingFrame == frame) {
        open(kind, frame, m_silenceExpected);
        return;
    }
    // Not on the line yet: it opens when it is written.
    m_expected.push_back({kind, frame, m_silenceExpected});
    if (m_expected.size() > kExpectedKept)
        m_expected.pop_front();
}

void LineEngine::open(core::RequestKind kind, const QByteArray& frame, bool silent) {
    const core::CharacterTime character = m_line.characterTimeUs();
    const int timeout = std::max(
        m_timeoutMs, static_cast<int>(core::minimumResponseTimeoutMs(kind, frame, character)));
    m_exchange.begin(kind, frame, m_pendingUs, character, timeout, m_line.replyEnd());
    m_exchangeSilent = silent;
    m_exchangeClient = m_pendingClient;
    m_pendingFrame.clear();
    m_line.setTapHint(m_exchange.bytesAwaited());
    schedule();
}

void LineEngine::onArrived(const QByteArray& chunk, qint64 atUs) {
    qsizetype taken = 0;
    if (m_exchange.active()) {
        taken = m_exchange.add(chunk, atUs);
        m_line.setTapHint(m_exchange.bytesAwaited());
    }
    // Past the longest frame a reply is no longer the exchange's: the bytes
    // are stray, like those with no exchange open.
    if (taken < chunk.size())
        m_unsolicited.add(QByteArrayView(chunk).sliced(taken), atUs, m_line.characterTimeUs());
    while (m_unsolicited.full())
        emit unsolicited(m_unsolicited.takeFrame(), true);
    schedule();
}

void LineEngine::schedule() {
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
    const qint64 waitUs = due - monotonicUs();
    m_deadline.start(static_cast<int>(std::clamp<qint64>((waitUs + 999) / 1000, 0, 1 << 30)));
}

void LineEngine::onDeadline() {
    // Bytes the control has not woken up for yet belong to the exchange.
    m_line.fetchPending();
    const qint64 now = monotonicUs();
    const bool closing = m_exchange.active() && m_exchange.deadlineUs() <= now;
    if (closing)
        closeExchange(now);
    if (m_unsolicited.active() && m_unsolicited.deadlineUs() <= now)
        closeUnsolicited();
    schedule();
    // Last: a client that goes on here may write, or end what made the
    // engine.
    if (closing)
        emit settled();
}

void LineEngine::closeExchange(qint64 nowUs) {
    Outcome o;
    o.result = m_exchange.close(nowUs);
    o.closedUs = nowUs;
    o.expectedSilence = m_exchangeSilent && o.result.judgement.verdict == core::Verdict::Timeout;
    o.client = std::exchange(m_exchangeClient, nullptr);
    // Stray bytes are timed byte by byte.
    m_line.setTapHint(1);
    // Closed by its timeout (not by a new request) with no whole reply.
    const core::Verdict v = o.result.judgement.verdict;
    if (!m_writing && repliesCanBeLate() &&
        (v == core::Verdict::Timeout || v == core::Verdict::Short))
        m_lateWait.start(m_timeoutMs);
    emit exchangeClosed(o);
    // The exchange a new request ends while it is being written: settled
    // from the event loop, once that write and its caller are done.
    if (m_writing) {
        QMetaObject::invokeMethod(this, &LineEngine::settled, Qt::QueuedConnection);
        return;
    }
    // Between requests the holder hears the line, or else the home client.
    if (m_holder)
        giveReceiveSide(m_holder);
    else if (!m_clients.empty())
        giveReceiveSide(m_clients.front().get());
    pump();
}

void LineEngine::closeUnsolicited() {
    emit unsolicited(m_unsolicited.take(), false);
    // The late reply has come (or whatever the line had instead).
    if (m_lateWait.isActive())
        endLateWait();
}

bool LineEngine::repliesCanBeLate() const {
    return !m_line.characterTimeUs() && m_line.replyEnd() == core::ReplyEnd::Silence;
}

void LineEngine::endLateWait() {
    m_lateWait.stop();
    pump();
}

void LineEngine::hold(LineClient& client) {
    if (m_holder == &client) {
        ++m_holds;
        return;
    }
    m_holder = &client;
    m_holds = 1;
    // What arrives from here on is the holder's (a scan drains the line
    // before its first request), unless a reply is still awaited.
    if (!exchangeOpen())
        giveReceiveSide(&client);
    emit holdChanged();
}

void LineEngine::release(LineClient& client) {
    if (m_holder != &client || --m_holds > 0)
        return;
    m_holder = nullptr;
    for (const auto& c : m_clients)
        c->applyDeferred();
    if (!exchangeOpen() && !m_clients.empty())
        giveReceiveSide(m_clients.front().get());
    emit holdChanged();
    pump();
}

LineEngine::Hold::Hold(LineEngine& queue, LineClient& client) : m_queue(queue), m_client(client) {
    m_queue.hold(m_client);
}

LineEngine::Hold::~Hold() {
    m_queue.release(m_client);
}

LineClient::LineClient(LineEngine& queue) : m_queue(queue), m_line(queue.line()) {
    connect(&m_line, &SerialControl::frameWritten, this, &SerialControl::frameWritten);
    connect(&m_line, &SerialControl::bytesArrived, this, &SerialControl::bytesArrived);
    connect(&m_line, &SerialControl::lineLost, this, &SerialControl::lineLost);
    connect(&m_line, &SerialControl::lineBack, this, &SerialControl::lineBack);
}

LineClient::~LineClient() = default;

void LineClient::raise(int event) {
    m_event = event;
    emit OnComm();
}

bool LineClient::deferred(std::function<bool(SerialControl&)> change) {
    if (!m_queue.heldElsewhere(*this))
        return false;
    m_deferred.push_back(std::move(change));
    return true;
}

void LineClient::applyDeferred() {
    const auto changes = std::exchange(m_deferred, {});
    m_deferredPort.reset();
    m_deferredSettings.reset();
    m_deferredOpen.reset();
    for (const auto& change : changes)
        change(m_line);
}

bool LineClient::setCommPort(int n) {
    // A kept change is checked as the line would check it.
    if (m_queue.heldElsewhere(*this) && n <= 0)
        return false;
    if (deferred([n](SerialControl& l) { return l.setCommPort(n); })) {
        m_deferredPort = n;
        return true;
    }
    return m_line.setCommPort(n);
}

int LineClient::commPort() const {
    return m_deferredPort.value_or(m_line.commPort());
}

bool LineClient::setSettings(const QString& settings) {
    LineSettings parsed;
    if (m_queue.heldElsewhere(*this) && !parseLineSettings(settings, &parsed))
        return false;
    if (deferred([settings](SerialControl& l) { return l.setSettings(settings); })) {
        m_deferredSettings = settings;
        return true;
    }
    return m_line.setSettings(settings);
}

QString LineClient::settings() const {
    return m_deferredSettings.value_or(m_line.settings());
}

int LineClient::lineRate() const {
    return m_line.lineRate();
}

core::CharacterTime LineClient::characterTimeUs() const {
    return m_line.characterTimeUs();
}

core::ReplyEnd LineClient::replyEnd() const {
    return m_line.replyEnd();
}

bool LineClient::reconnects() const {
    return m_line.reconnects();
}

bool LineClient::lineAway() const {
    return m_line.lineAway();
}

bool LineClient::portOpen() const {
    return m_deferredOpen.value_or(m_line.portOpen());
}

bool LineClient::setPortOpen(bool open) {
    if (deferred([open](SerialControl& l) { return l.setPortOpen(open); })) {
        m_deferredOpen = open;
        return true;
    }
    return m_line.setPortOpen(open);
}

bool LineClient::setInputMode(int mode) {
    return !owns() || m_line.setInputMode(mode);
}

bool LineClient::setInputLen(int len) {
    return !owns() || m_line.setInputLen(len);
}

bool LineClient::setInBufferCount(int count) {
    return !owns() || m_line.setInBufferCount(count);
}

bool LineClient::setOutBufferCount(int count) {
    return !owns() || m_line.setOutBufferCount(count);
}

bool LineClient::setRThreshold(int n) {
    if (n < 0)
        return false;
    m_threshold = n;
    return !owns() || m_line.setRThreshold(n);
}

int LineClient::rThreshold() const {
    return owns() ? m_line.rThreshold() : m_threshold;
}

bool LineClient::setSThreshold(int n) {
    return m_line.setSThreshold(n);
}

bool LineClient::output(const QByteArray& bytes) {
    return m_queue.submit(*this, bytes);
}

QByteArray LineClient::input() {
    return owns() ? m_line.input() : QByteArray();
}

QString LineClient::lastError() const {
    return m_line.lastError();
}

void LineClient::setTapHint(int bytes) {
    m_line.setTapHint(bytes);
}

void LineClient::fetchPending() {
    m_line.fetchPending();
}

} // namespace serial
