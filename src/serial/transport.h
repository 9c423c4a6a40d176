// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/linetiming.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace serial {

// One way of carrying the line's RTU frames below the comm control: the few
// operations every carrier has, one implementation per carrier. Above it every
// frame is an RTU frame, whatever travels on the way.
class Transport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transport() override = default;

    // Starts opening and waits at most waitMs for the outcome (0: returns at
    // once, opened() or lost() tells later). False when the opening failed
    // within the wait; errorString() says why.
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
    // Delimited where each arrived() is one whole frame.
    virtual core::ReplyEnd replyEnd() const { return core::ReplyEnd::Silence; }
    // Where the transport leads, as messages name it ("192.168.1.20:502").
    virtual QString name() const = 0;
    // Why the last opening failed or the line was lost.
    virtual QString errorString() const = 0;

signals:
    void opened();
    // RTU bytes as they come, stamped with monotonicUs().
    void arrived(const QByteArray& bytes, qint64 atUs);
    // The opening failed or the open line went away; the transport is closed.
    void lost(const QString& reason);
};

} // namespace serial
