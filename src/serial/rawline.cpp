// SPDX-License-Identifier: GPL-3.0-or-later
#include "rawline.h"

#include <QSerialPort>
#include <QtGlobal>

#if defined(__linux__)
// The kernel's own struct termios and its ioctls, as TCGETS and TCSETS take
// them; this file sees no <termios.h>, whose struct of the same name differs.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <termios.h>
#include <unistd.h>
#endif

#include <cstring>

namespace serial {

#ifdef Q_OS_UNIX

namespace {

bool readSettings(int fd, termios* t) {
#ifdef __linux__
    return ::ioctl(fd, TCGETS, t) == 0;
#else
    return ::tcgetattr(fd, t) == 0;
#endif
}

bool writeSettings(int fd, const termios* t) {
#ifdef __linux__
    return ::ioctl(fd, TCSETS, t) == 0;
#else
    return ::tcsetattr(fd, TCSANOW, t) == 0;
#endif
}

} // namespace

qsizetype RawLine::writeAtOnce(QByteArrayView bytes) {
    const ssize_t n =
        ::write(static_cast<int>(m_port.handle()), bytes.data(), static_cast<size_t>(bytes.size()));
    return n > 0 ? n : 0;
}

bool RawLine::setWakeAfter(int count) {
    static_assert(sizeof(termios) <= sizeof(m_settings));
    const int fd = static_cast<int>(m_port.handle());
    termios t{};
    if (m_known)
        std::memcpy(&t, m_settings, sizeof t);
    else if (!readSettings(fd, &t))
        return false;
    t.c_cc[VMIN] = static_cast<cc_t>(count);
    t.c_cc[VTIME] = 0;
    m_known = writeSettings(fd, &t);
    if (m_known)
        std::memcpy(m_settings, &t, sizeof t);
    return m_known;
}

#else

qsizetype RawLine::writeAtOnce(QByteArrayView) {
    return 0;
}

bool RawLine::setWakeAfter(int) {
    return false;
}

#endif

} // namespace serial
