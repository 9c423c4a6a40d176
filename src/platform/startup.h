// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// The two programs of the tool: both name the time zone, the command line
// alone picks Qt's own event dispatcher.
enum class Program { Window, CommandLine };

// Settles what the C library and Qt read from the environment once: call it
// first thing in main(), before the application object. A variable the user
// set is left as it is.
//
// - TZ: with TZ unset, the C library looks at /etc/localtime again on every
//   local time (a dozen stat calls a poll, as each exchange and reading is
//   stamped). Naming its own default zone, ":/etc/localtime", has it read
//   the file once.
// - QT_NO_GLIB (the command line): Qt's own event dispatcher is lighter per
//   wake-up than GLib's, and a program without a window has no GLib sources
//   to serve.
void prepareEnvironment(Program program);

} // namespace platform
