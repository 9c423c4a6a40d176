// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <QByteArray>
#include <QtGlobal>

namespace serial {

// The monotonic clock the line's taps stamp bytes with, in microseconds.
inline qint64 monotonicUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Names the C library's own default zone before the first local time is
// taken: with TZ unset it looks at /etc/localtime again on every local time
// (a dozen stat calls a poll, as each exchange and reading is stamped). A zone
// the user named is left alone. Call it first thing in main().
inline void nameLocalZone() {
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
}

} // namespace serial
