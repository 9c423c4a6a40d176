#pragma once

#include "core/channels.h"
#include "core/dropped.h"
#include "core/linetiming.h"
#include "linesettings.h"

#include <array>
#include <QByteArray>
#include <QObject>
#include <QString>

namespace serial {

// Event codes reported through CommEvent.
inline constexpr int kEvReceive = 2;     // at least RThreshold bytes are buffered
inline constexpr int kEvPortLost = 1100; // the device vanished; the port was closed
inline constexpr int kInputModeBinary = 1;

// The serial communications control the tool drives. Every setter returns
// false when the operation fails, and a failing operation changes nothing; the
// caller decides whether to skip the step or to stop.
//
// Contract:
// - CommPort names the port for the next opening; setting it while the port
//   is open, or to 0 or less, fails. Initially 1.
// - Settings takes "RATE,P,D,S" (e.g. "9600,N,8,1") at one of the rates of
//   kLineRates; any other rate (0, 2400 or 12345 for instance) or a malformed
//   string fails and the old settings stay.
//   Initially "9600,N,8,1".
// - RThreshold N > 0 raises OnComm with CommEvent 2 as soon as at least N
//   unread bytes are buffered while the port is open; 0 raises none.
// - InBufferCount / OutBufferCount = 0 discard received / unsent bytes; on a
//   closed port they do nothing and succeed, as do InputMode, InputLen,
//   RThreshold and SThreshold.
// - Output hands the whole frame over at once and does not wait.
// - Input returns every buffered byte in arrival order and empties the buffer.
class SerialControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialControl() override = default;

    virtual bool setCommPort(int n) = 0;
    virtual int commPort() const = 0;
    virtual bool setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;
    // The rate of settings(); 9600 should they not parse.
    virtual int lineRate() const;
    // The time of one character on the line, for the frame times and the
    // round trip: that of lineRate() on a serial line; none over TCP, where
    // the rate has no effect and the round trip is the socket's.
    virtual core::CharacterTime characterTimeUs() const;
    // How the end of a reply shows on this line.
    virtual core::ReplyEnd replyEnd() const { return core::ReplyEnd::Silence; }
    // True for a line whose port stays open while it is away (over TCP):
    // after kEvPortLost Output refuses frames until the line is back. On
    // other lines the loss closes the port. Either kind is opened again, the
    // same device or URL, while it is away (lineAway()).
    virtual bool reconnects() const { return false; }
    // True between a loss of the line (kEvPortLost) and its return
    // (lineBack) or a closing of the port by its owner.
    virtual bool lineAway() const { return false; }
    virtual bool portOpen() const = 0;
    virtual bool setPortOpen(bool open) = 0;
    virtual bool setInputMode(int mode) = 0;
    virtual bool setInputLen(int len) = 0;
    virtual bool setInBufferCount(int count) = 0;
    virtual bool setOutBufferCount(int count) = 0;
    virtual bool setRThreshold(int n) = 0;
    virtual int rThreshold() const = 0;
    virtual bool setSThreshold(int n) = 0;
    virtual bool output(const QByteArray& bytes) = 0;
    virtual QByteArray input() = 0;
    virtual int commEvent() const = 0;

    // Why the last opening failed, or why the port was lost; empty otherwise.
    virtual QString lastError() const = 0;

    // A hint from the observer of the taps (the traffic monitor): it need not
    // hear of arriving bytes before this many more have come (1: of every
    // byte as it comes). A control may take fewer wake-ups by it. It never
    // delays the receive event, and fetchPending() hands over at once
    // whatever has arrived.
    virtual void setTapHint(int bytes) { Q_UNUSED(bytes); }
    virtual void fetchPending() {}

signals:
    void OnComm();

    // Taps for observers such as the traffic monitor: each frame handed to
    // the line and each chunk of bytes as it is received, stamped with
    // monotonicUs(). Watching them changes nothing of what Input returns or
    // when OnComm is raised.
    void frameWritten(const QByteArray& bytes, qint64 atUs);
    void bytesArrived(const QByteArray& chunk, qint64 atUs);

    // The line went away (told once for each loss, with kEvPortLost), and
    // came back awayMs after, the same device opened again.
    void lineLost(const QString& reason);
    void lineBack(qint64 awayMs);
    // Bytes the line took in and dropped below the control (over TCP: an
    // MBAP reply to another request, a stream that is no MBAP, what the
    // connection held before a request), with the reason; they never reach
    // Input or bytesArrived.
    void bytesDropped(const QByteArray& bytes, core::Dropped reason, qint64 atUs);
};

// The line rates the control supports, those of the baud list.
using core::kLineRates;

// Parses "RATE,P,D,S". False when the string is malformed or names something
// other than a rate of kLineRates with parity N/E/O, 5..8 data bits and 1 or
// 2 stop bits.
bool parseLineSettings(const QString& text, LineSettings* out);
// "RATE,P,D,S" of `s`, as parseLineSettings() reads it.
QString lineSettingsText(const LineSettings& s);

} // namespace serial
