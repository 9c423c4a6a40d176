// SPDX-License-Identifier: GPL-3.0-or-later
// Copies standard input to standard output, each line preceded by the
// monotonic time in microseconds at which it was read (the clock of
// CLOCK_MONOTONIC, the one sensorsim --stamps uses).
#include <chrono>
#include <cstdio>
#include <unistd.h>

int main() {
    char buf[4096];
    bool lineStart = true;
    ssize_t n;
    while ((n = ::read(0, buf, sizeof buf)) > 0) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        for (ssize_t k = 0; k < n; ++k) {
            if (lineStart)
                std::printf("%lld ", static_cast<long long>(us));
            std::putchar(buf[k]);
            lineStart = buf[k] == '\n';
        }
        std::fflush(stdout);
    }
    return 0;
}
