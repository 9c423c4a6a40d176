// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <thread>

namespace platform {

// Fontconfig reads and parses its configuration (dozens of XML files) the
// first time a font is looked up. A warm-up does that on a thread of its own
// while the application connects to the display; wait() before the first
// font is made. Fontconfig's initialisation is thread-safe. Hold it in a
// static, so that an exit on the way (--help, a bad option) still waits for
// the thread.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;
    void wait();

private:
    std::thread m_thread;
};

} // namespace platform
