// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <QByteArrayView>

class QSerialPort;

namespace serial {

// The serial control's calls on the line's file descriptor behind
// QSerialPort's back, for two things QSerialPort has no call for. Both are
// for a terminal (a serial device or a pty) on a Unix system, which
// QSerialPort opens non-blocking and in raw mode with no read timer
// (VTIME 0). Elsewhere each call does nothing and says so, and QSerialPort
// does the work alone.
//
// Write at once. QSerialPort::write only queues the bytes and arms a write
// notifier; the next turn of the event loop wakes for it, writes, and wakes
// once more to disarm it. A Modbus RTU frame (at most 256 bytes) fits whole
// in the terminal's output buffer (a page on Linux), so the write from here
// takes it in one call, as QSerialPort's own would have a turn later.
//
// Wake after a count. With VTIME 0, poll() reports the terminal readable only
// once its minimum read count (VMIN) of bytes is in; reads stay non-blocking.
// A paced reply (13 bytes at 9 600 baud take 13.5 ms) then comes back to
// the program in one wake-up instead of one a byte. The kernel still wakes
// the polling thread at every byte, but it goes back to sleep in the kernel,
// without a turn of the event loop or a read.
class RawLine {
public:
    explicit RawLine(const QSerialPort& port) : m_port(port) {}

    // Writes what the line takes of `bytes` now, without waiting: the count
    // written, 0 when it took nothing, failed (QSerialPort will report the
    // failure on its own write) or when this system has no such write. Call
    // it only while QSerialPort has nothing queued, so that the bytes keep
    // their order; what is left goes to QSerialPort::write.
    qsizetype writeAtOnce(QByteArrayView bytes);

    // Sets the minimum read count (1..255) with the read timer off; false
    // when the system refused or has no such count. The line's other
    // settings are read once and kept, so each new count is one call to the
    // system: on Linux one ioctl (TCSETS), where the C library's tcsetattr
    // makes three (it reads the settings before and after writing them).
    bool setWakeAfter(int count);
    // The kept settings are stale (QSerialPort wrote new ones): they are read
    // again before the next count.
    void forgetSettings() { m_known = false; }

private:
    const QSerialPort& m_port;
    alignas(std::max_align_t) unsigned char m_settings[128]{};
    bool m_known = false;
};

} // namespace serial
