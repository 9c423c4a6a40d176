#pragma once

namespace sim {

// The rate the line of a pseudo-terminal is set to, in bits per second, as
// the program on its other end set it (a pty pair shares one termios; the
// master's descriptor reads the slave's). 0 when it cannot be read.
int lineRate(int fd);

} // namespace sim
