// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dropped.h"
#include "core/linetiming.h"
#include "linesettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace serial {

// One way of carrying the line's RTU frames below the comm control (a serial
// device, RTU over TCP, Modbus TCP): the few operations every carrier has, one
// implementation per carrier. Above it every frame is an RTU frame, whatever
// travels on the way. The comm control (commcontrol.h) does the rest once for
// all of them: the buffer, the thresholds, the taps, the loss reported.
class Transport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transport() override = default;

    // Starts opening and waits at most waitMs for the outcome (0: returns at
    // once, opened() or lost() tells later; a transport that opens at once
    // does not wait). False when the opening failed within the wait;
    // errorString() says why.
    virtual bool open(int waitMs) = 0;
    // Closes without reporting a loss.
    virtual void close() = 0;
    // Open: write() reaches the far end.
    virtual bool isOpen() const = 0;
    // An opening is under way.
    virtual bool isOpening() const = 0;
    // Hands one RTU frame (address, PDU, CRC) to the line; false when the
    // transport is not open or the frame cannot travel this way.
    virtual bool write(const QByteArray& rtu) = 0;
    // The time of one character, or none where frames travel in packets.
    virtual core::CharacterTime characterTimeUs() const = 0;
    // Delimited where each delivered block is one whole frame.
    virtual core::ReplyEnd replyEnd() const { return core::ReplyEnd::Silence; }
    // True for a line that comes back by itself: after lost() the comm
    // control keeps the port open and opens the transport again for the next
    // frame.
    virtual bool reconnects() const { return false; }
    // Where the transport leads, as messages name it ("192.168.1.20:502").
    virtual QString name() const = 0;
    // Why the last opening failed or the line was lost, as the comm control's
    // lastError() says it.
    virtual QString errorString() const = 0;
    // The same in the system's own words where the transport has them (what
    // `sensortool-cli ports` lists).
    virtual QString systemError() const { return errorString(); }

    // The line's rate, parity, data and stop bits, for this and every later
    // opening: false when the open line refused them (what it then runs with
    // is unknown: set the old ones again). Where they have no meaning (over
    // TCP) they are taken and change nothing.
    virtual bool setLineSettings(const LineSettings& settings) {
        Q_UNUSED(settings);
        return true;
    }

    // What the comm control waits for: it need not hear of arriving bytes
    // before `wakeAfter` more have come (1: of every byte), and takes at most
    // `room` more. A transport may wake the control less often by the first
    // and leave what exceeds the second with the system; it need do neither.
    virtual void setReceiveWanted(qsizetype wakeAfter, qsizetype room) {
        Q_UNUSED(wakeAfter);
        Q_UNUSED(room);
    }
    // Hands over at once, to the receiver, whatever has come in and is held
    // back for a wake-up.
    virtual void fetchPending() {}
    // Discards what has come in and is not yet handed over (after handing the
    // bytes it held back for a wake-up to the receiver, so that they are seen).
    virtual void discardInput() {}
    // Discards what was handed to write() and has not left yet.
    virtual void discardOutput() {}

    // Where arriving RTU bytes go, stamped with monotonicUs(): the comm
    // control that owns the transport and is its only reader. A plain call
    // rather than a signal, as it runs for every block on the line.
    using Receiver = std::function<void(const QByteArray& bytes, qint64 atUs)>;
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

signals:
    void opened();
    // Bytes that came in and are dropped here, never handed to the receiver:
    // what, why, and when (monotonicUs()).
    void dropped(const QByteArray& bytes, core::Dropped reason, qint64 atUs);
    // The opening failed or the open line went away; the transport is closed.
    void lost(const QString& reason);

protected:
    // Hands RTU bytes as they come to the receiver.
    void deliver(const QByteArray& bytes, qint64 atUs) {
        if (m_receiver)
            m_receiver(bytes, atUs);
    }

private:
    Receiver m_receiver;
};

} // namespace serial
