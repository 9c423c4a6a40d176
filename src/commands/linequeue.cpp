// SPDX-License-Identifier: GPL-3.0-or-later
#include "linequeue.h"

#include <algorithm>

namespace commands {

LineQueue::LineQueue(serial::SerialControl& line, QObject* parent) : QObject(parent), m_line(line) {
    connect(&m_line, &serial::SerialControl::OnComm, this, &LineQueue::onLineComm);
}

LineQueue::~LineQueue() = default;

LineClient& LineQueue::addClient() {
    m_clients.push_back(std::unique_ptr<LineClient>(new LineClient(*this)));
    LineClient& client = *m_clients.back();
    // The first client added is the home client: it owns the receive side from the start and gets
    // it back after a close or a release that leaves no holder.
    if (!m_owner)
        m_owner = &client;
    return client;
}

void LineQueue::watch(const ExchangeWatch& exchanges) {
    m_exchanges = &exchanges;
    connect(&exchanges, &ExchangeWatch::exchangeClosed, this, &LineQueue::onClosed);
}

// Without a watch the line never counts as busy, and mayWrite goes by the hold alone.
bool LineQueue::busy() const {
    return m_exchanges && m_exchanges->exchangeOpen();
}

bool LineQueue::heldElsewhere(const serial::SerialControl& client) const {
    return m_holder && static_cast<const serial::SerialControl*>(m_holder) != &client;
}

bool LineQueue::mayWrite(const LineClient& client) const {
    if (m_holder && m_holder != &client)
        return false;
    // A client's new request ends its own exchange, as on a comm control;
    // another client's exchange runs to its verdict first.
    return !busy() || m_sender == &client;
}

// True means the bytes were written or queued; for queued ones the outcome follows as
// requestWritten or requestDropped.
bool LineQueue::submit(LineClient& client, const QByteArray& bytes) {
    // A client has one place and one pending request: newer bytes replace the older ones without
    // losing its turn.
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

bool LineQueue::write(LineClient& client, const QByteArray& bytes) {
    // The receive side moves before the bytes go out, because the handover empties the receive
    // buffer and would otherwise take the start of the reply with it.
    giveReceiveSide(&client);
    m_sender = &client;
    // While this is set, a close caused by output neither moves the receive side nor starts
    // another request inside this one.
    m_writing = true;
    const bool written = m_line.output(bytes);
    m_writing = false;
    if (written)
        emit client.requestWritten(bytes);
    return written;
}

void LineQueue::pump() {
    while (!m_writing) {
        const auto next = std::find_if(m_waiting.begin(), m_waiting.end(),
                                       [this](const LineClient* c) { return mayWrite(*c); });
        if (next == m_waiting.end())
            return;
        LineClient& client = **next;
        // Off the list, with its bytes taken, before the write, since slots run by the write or
        // the drop may submit again and change m_waiting and m_pending.
        m_waiting.erase(next);
        const QByteArray bytes = std::exchange(client.m_pending, QByteArray());
        // submit already returned true for these bytes, so a refusal is told by signal; the loop
        // then tries the next client that may go.
        if (!write(client, bytes))
            emit client.requestDropped(bytes);
    }
}

void LineQueue::giveReceiveSide(LineClient* client) {
    if (m_owner == client)
        return;
    m_owner = client;
    // What arrived so far was the old owner's.
    m_line.input();
    // The line has one threshold but each client keeps its own, so the new owner's is armed at
    // each handover.
    m_line.setRThreshold(client->m_threshold);
}

void LineQueue::onLineComm() {
    const int event = m_line.commEvent();
    if (event == serial::kEvPortLost) {
        for (const auto& c : m_clients)
            c->raise(event);
        return;
    }
    if (m_owner)
        m_owner->raise(event);
}

void LineQueue::onClosed() {
    // The exchange a new request ends while it is being written.
    if (m_writing)
        return;
    // Between requests the holder hears the line, or else the home client.
    if (m_holder)
        giveReceiveSide(m_holder);
    else if (!m_clients.empty())
        giveReceiveSide(m_clients.front().get());
    pump();
}

void LineQueue::hold(LineClient& client) {
    if (m_holder == &client) {
        ++m_holds;
        return;
    }
    m_holder = &client;
    m_holds = 1;
    // What arrives from here on is the holder's (a scan drains the line
    // before its first request), unless a reply is still awaited.
    if (!busy())
        giveReceiveSide(&client);
    emit holdChanged();
}

void LineQueue::release(LineClient& client) {
    // After two holds the first release takes the count from 2 to 1 and returns, the second
    // reaches 0 and frees the line; a client that is not the holder changes nothing.
    if (m_holder != &client || --m_holds > 0)
        return;
    m_holder = nullptr;
    // Kept changes reach the line before pump runs, so the next request goes out with the port and
    // settings asked for during the hold.
    for (const auto& c : m_clients)
        c->applyDeferred();
    if (!busy() && !m_clients.empty())
        giveReceiveSide(m_clients.front().get());
    emit holdChanged();
    pump();
}

LineQueue::Hold::Hold(LineQueue& queue, LineClient& client) : m_queue(queue), m_client(client) {
    m_queue.hold(m_client);
}

LineQueue::Hold::~Hold() {
    m_queue.release(m_client);
}

LineClient::LineClient(LineQueue& queue) : m_queue(queue), m_line(queue.line()) {
    connect(&m_line, &serial::SerialControl::frameWritten, this,
            &serial::SerialControl::frameWritten);
    connect(&m_line, &serial::SerialControl::bytesArrived, this,
            &serial::SerialControl::bytesArrived);
}

LineClient::~LineClient() = default;

void LineClient::raise(int event) {
    m_event = event;
    emit OnComm();
}

// False sends the caller on to the line itself; true means the change is kept until the hold ends,
// and the setter notes the value for its getter.
bool LineClient::deferred(std::function<bool(serial::SerialControl&)> change) {
    if (!m_queue.heldElsewhere(*this))
        return false;
    m_deferred.push_back(std::move(change));
    return true;
}

void LineClient::applyDeferred() {
    // The list is emptied before the changes run, so one kept meanwhile lands in a fresh list and
    // does not disturb the loop.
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
    if (deferred([n](serial::SerialControl& l) { return l.setCommPort(n); })) {
        m_deferredPort = n;
        return true;
    }
    return m_line.setCommPort(n);
}

int LineClient::commPort() const {
    // With the line on port 4 and a kept change to 7, this gives 7 until the hold ends.
    return m_deferredPort.value_or(m_line.commPort());
}

bool LineClient::setSettings(const QString& settings) {
    serial::LineSettings parsed;
    if (m_queue.heldElsewhere(*this) && !serial::parseLineSettings(settings, &parsed))
        return false;
    if (deferred([settings](serial::SerialControl& l) { return l.setSettings(settings); })) {
        m_deferredSettings = settings;
        return true;
    }
    return m_line.setSettings(settings);
}

QString LineClient::settings() const {
    return m_deferredSettings.value_or(m_line.settings());
}

int LineClient::lineRate() const {
    // The rate the line runs at now, even while settings() already gives a kept change.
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

bool LineClient::portOpen() const {
    return m_deferredOpen.value_or(m_line.portOpen());
}

bool LineClient::setPortOpen(bool open) {
    if (deferred([open](serial::SerialControl& l) { return l.setPortOpen(open); })) {
        m_deferredOpen = open;
        return true;
    }
    return m_line.setPortOpen(open);
}

bool LineClient::setInputMode(int mode) {
    // A client without the receive side changes nothing and still gets true, so it cannot alter
    // how the owner reads.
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
    // Noted also without the receive side, for giveReceiveSide to arm later.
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
    // Bytes on the line belong to the owner; another client reads none and leaves them in place.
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

} // namespace commands
