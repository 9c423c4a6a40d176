// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/exchange.h"
#include "serial/serialcontrol.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace commands {

class LineClient;

// What the queue needs of whoever follows the exchanges on the line (the
// traffic monitor): whether an exchange is open, from its request's write to
// its verdict, and a signal at each verdict.
class ExchangeWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool exchangeOpen() const = 0;

signals:
    void exchangeClosed(const core::ExchangeResult& result);
};

// The one owner of a line, and the only writer on it. Every client — the
// window's own handlers, the poll, the tools that exchange requests of their
// own, the command line — talks to the line through a LineClient of its own,
// and the queue decides when its bytes go out and who hears what arrives:
//
// - One request on the line at a time. A request is written when the line
//   is free: no exchange the monitor has open (from the request's write to
//   its verdict), no other client holding the line. Otherwise it waits, in
//   the order the clients asked; a client that asks again before its turn
//   replaces what it had waiting (the newest request of the window's fields
//   is the one that counts). A client alone on the line writes at once, even
//   over its own exchange still open, as a comm control would.
// - The receive side belongs to the client whose request is on the line, and
//   otherwise to the first client made (the home client: the window, whose
//   receive handler decodes whatever block arrives). The owner's receive
//   settings (threshold, input mode and length, Input, InBufferCount) reach
//   the line unchanged; another client's threshold is kept for it and armed
//   when its request goes out, and it hears no bytes and no receive event
//   meanwhile (its other receive settings are the same on every client: the
//   binary mode, the whole buffer). Whatever the line holds when the receive
//   side changes hands is dropped: it was the old owner's.
// - A hold gives one client the line for a sequence of exchanges (a scan, a
//   commissioning record): other clients' requests wait until it ends, and
//   their port, rate and open/close changes are kept and made then, so that
//   nothing changes the line under the holder.
// - A lost port is told to every client.
//
// The taps (frameWritten, bytesArrived) of the line reach every client.
class LineQueue : public QObject {
    Q_OBJECT
public:
    explicit LineQueue(serial::SerialControl& line, QObject* parent = nullptr);
    ~LineQueue() override;

    serial::SerialControl& line() { return m_line; }

    // A client of the line, kept as long as the queue. The first one made is
    // the home client.
    LineClient& addClient();

    // The watch whose exchanges tell when the line is free again; without
    // one, every request is free to go as soon as it is written.
    void watch(const ExchangeWatch& exchanges);

    // True while a request is on the line and its exchange has not closed.
    bool busy() const;

    // Holding the line for one client, for as long as the object lives.
    class Hold {
    public:
        Hold(LineQueue& queue, LineClient& client);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        LineQueue& m_queue;
        LineClient& m_client;
    };
    // The client holding the line, nullptr when none does.
    const LineClient* holder() const { return m_holder; }
    // True when a client other than `client` holds the line.
    bool heldElsewhere(const serial::SerialControl& client) const;

signals:
    // A hold began or ended.
    void holdChanged();

private:
    friend class LineClient;

    bool submit(LineClient& client, const QByteArray& bytes);
    bool mayWrite(const LineClient& client) const;
    bool write(LineClient& client, const QByteArray& bytes);
    void pump();
    void giveReceiveSide(LineClient* client);
    void onLineComm();
    void onClosed();
    void hold(LineClient& client);
    void release(LineClient& client);

    serial::SerialControl& m_line;
    const ExchangeWatch* m_exchanges = nullptr;
    std::vector<std::unique_ptr<LineClient>> m_clients;
    LineClient* m_owner = nullptr;  // the receive side
    LineClient* m_sender = nullptr; // who wrote the request on the line last
    LineClient* m_holder = nullptr;
    int m_holds = 0;                   // nested holds of m_holder
    std::deque<LineClient*> m_waiting; // clients with a request waiting, in order
    bool m_writing = false;            // inside the line's output
};

// One client's view of the line: the serial control it talks to. Port, rate,
// timing and the taps are the line's; the receive side and the writes go
// through the queue (see LineQueue).
class LineClient : public serial::SerialControl {
    Q_OBJECT
public:
    ~LineClient() override;

    LineQueue& queue() { return m_queue; }
    // True when this client's request waits for the line.
    bool waiting() const { return !m_pending.isEmpty(); }

    bool setCommPort(int n) override;
    int commPort() const override;
    bool setSettings(const QString& settings) override;
    QString settings() const override;
    int lineRate() const override;
    core::CharacterTime characterTimeUs() const override;
    core::ReplyEnd replyEnd() const override;
    bool reconnects() const override;
    bool portOpen() const override;
    bool setPortOpen(bool open) override;
    bool setInputMode(int mode) override;
    bool setInputLen(int len) override;
    bool setInBufferCount(int count) override;
    bool setOutBufferCount(int count) override;
    bool setRThreshold(int n) override;
    int rThreshold() const override;
    bool setSThreshold(int n) override;
    // Writes at once when the line is free, else keeps the bytes until it is
    // (true: they will go out; see requestWritten and requestDropped).
    bool output(const QByteArray& bytes) override;
    QByteArray input() override;
    int commEvent() const override { return m_event; }
    QString lastError() const override;
    void setTapHint(int bytes) override;
    void fetchPending() override;

signals:
    // This client's bytes went out on the line (at once or after waiting).
    void requestWritten(const QByteArray& bytes);
    // Bytes that waited could not be written (the line refused them).
    void requestDropped(const QByteArray& bytes);

private:
    friend class LineQueue;
    explicit LineClient(LineQueue& queue);
    bool owns() const { return m_queue.m_owner == this; }
    // While another client holds the line, changes of the port are kept for
    // its end; true when `change` was kept so.
    bool deferred(std::function<bool(serial::SerialControl&)> change);
    void applyDeferred();
    void raise(int event);

    LineQueue& m_queue;
    serial::SerialControl& m_line;
    QByteArray m_pending;
    int m_threshold = 0;
    int m_event = 0;
    // Port changes kept during another client's hold, and what they leave.
    std::vector<std::function<bool(serial::SerialControl&)>> m_deferred;
    std::optional<int> m_deferredPort;
    std::optional<QString> m_deferredSettings;
    std::optional<bool> m_deferredOpen;
};

} // namespace commands
