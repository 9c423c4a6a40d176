#pragma once

#include <cstddef>

namespace serial {

// The minimum read count (VMIN) of a terminal in raw mode with no read timer:
// poll() reports it readable once that many bytes are in. The line's other
// settings are read once and kept, so each new count is one call to the
// system; on Linux one ioctl, where the C library's tcsetattr makes three (it
// reads the settings before and after writing them).
class MinimumReadCount {
public:
    // The kept settings may be stale (QSerialPort wrote new ones): read them
    // again before the next count.
    void forget() { m_known = false; }
    // Sets the count (1..255) with the read timer off; false when the system
    // refused, and then the settings are read again next time.
    bool set(int fd, int count);

private:
    alignas(std::max_align_t) unsigned char m_settings[128]{};
    bool m_known = false;
};

} // namespace serial
