// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mosquitto.h>
#include <QString>

namespace mqtt {

// The libmosquitto functions the link calls. On POSIX systems the programs do
// not link libmosquitto: it and the TLS libraries it needs (libssl, libcrypto:
// about half of a start's relocations) are loaded when the first connection is
// made, and most runs never publish. Windows links it as before. The header still gives the types
// and constants, and each pointer's type is the declared function's, so they cannot drift.
#define SENSORTOOL_MOSQUITTO_FUNCTIONS(X)                                                          \
    X(mosquitto_connect_async)                                                                     \
    X(mosquitto_connect_callback_set)                                                              \
    X(mosquitto_destroy)                                                                           \
    X(mosquitto_disconnect)                                                                        \
    X(mosquitto_disconnect_callback_set)                                                           \
    X(mosquitto_int_option)                                                                        \
    X(mosquitto_lib_init)                                                                          \
    X(mosquitto_log_callback_set)                                                                  \
    X(mosquitto_loop)                                                                              \
    X(mosquitto_loop_misc)                                                                         \
    X(mosquitto_loop_read)                                                                         \
    X(mosquitto_loop_write)                                                                        \
    X(mosquitto_max_inflight_messages_set)                                                         \
    X(mosquitto_message_callback_set)                                                              \
    X(mosquitto_new)                                                                               \
    X(mosquitto_publish)                                                                           \
    X(mosquitto_publish_v5_callback_set)                                                           \
    X(mosquitto_reason_string)                                                                     \
    X(mosquitto_socket)                                                                            \
    X(mosquitto_strerror)                                                                          \
    X(mosquitto_subscribe)                                                                         \
    X(mosquitto_tls_set)                                                                           \
    X(mosquitto_username_pw_set)                                                                   \
    X(mosquitto_want_write)                                                                        \
    X(mosquitto_will_set)

struct Mosquitto {
#define SENSORTOOL_MOSQUITTO_POINTER(name) decltype(&::name) name = nullptr;
    SENSORTOOL_MOSQUITTO_FUNCTIONS(SENSORTOOL_MOSQUITTO_POINTER)
#undef SENSORTOOL_MOSQUITTO_POINTER
};

// Loads libmosquitto.so.1 on the first call, from any thread, once, and
// initialises it; later calls return the same table. Returns nullptr when the
// library or one of the functions is missing, with *error (when given) naming
// the library and saying why; the failure is kept, not retried.
const Mosquitto* loadMosquitto(QString* error = nullptr);

// The table once loadMosquitto() has succeeded.
const Mosquitto& libmosquitto();

} // namespace mqtt
