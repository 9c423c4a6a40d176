// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QObject;

namespace platform {

// Settles what the C library reads from the environment once: call it first
// thing in main(), before the application object, in both programs. A
// variable the user set is left as it is.
//
// TZ: with TZ unset, the C library looks at /etc/localtime again on every
// local time (a stat call each, two a poll on the command line and four in
// the window, as each exchange and reading is stamped). Naming its own
// default zone, ":/etc/localtime", has it read the file once; a change of
// the system's zone is then seen at the next start.
void prepareEnvironment();

// The heap keeps the pages that freed blocks leave (start-up's fonts, a
// repaint's images, the rows of a batch) and so grows while polling, by space
// nothing uses. With glibc this hands them back (malloc_trim) kFirstTrimMs
// after the call and then every kTrimMs, on a very coarse timer owned by
// `owner` that wakes with the others; elsewhere it does nothing. Measured in
// bench/README.md (growth over 2 000 polls).
void trimHeapWhileRunning(QObject* owner);

} // namespace platform
