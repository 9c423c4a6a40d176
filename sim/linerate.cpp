#include "linerate.h"

// termios2 carries the rate as a number, also for rates without a Bxxx
// constant (14400), which QSerialPort sets that way; its header cannot share
// a translation unit with <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace sim {

int lineRate(int fd) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return static_cast<int>(t.c_ospeed);
}

} // namespace sim
