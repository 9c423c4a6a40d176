#include "readcount.h"

#ifdef __linux__
// The kernel's own struct termios and its ioctls, as TCGETS and TCSETS take
// them; this file sees no <termios.h>, whose struct of the same name differs.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#else
#include <termios.h>
#endif

#include <cstring>

namespace serial {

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

bool MinimumReadCount::set(int fd, int count) {
    static_assert(sizeof(termios) <= sizeof(m_settings));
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

} // namespace serial
