// SPDX-License-Identifier: GPL-3.0-or-later
#include "mosquittolib.h"

#include <cstdlib>
#include <mutex>
#ifndef _WIN32
#include <dlfcn.h>
#endif
#include <QCoreApplication>

namespace mqtt {

namespace {

struct Loaded {
    Mosquitto functions;
    bool ok = false;
    QString error;
};

#ifdef _WIN32

// Windows links mosquitto.dll as before: the deployment beside the program
// finds it among the program's imports. The table holds the linked functions.
Loaded load() {
    Loaded l;
#define SENSORTOOL_MOSQUITTO_LINKED(fn) l.functions.fn = &::fn;
    SENSORTOOL_MOSQUITTO_FUNCTIONS(SENSORTOOL_MOSQUITTO_LINKED)
#undef SENSORTOOL_MOSQUITTO_LINKED
    l.functions.mosquitto_lib_init();
    l.ok = true;
    return l;
}

#else

constexpr const char* kLibrary = "libmosquitto.so.1";

Loaded load() {
    Loaded l;
    // Set by the tests only (tst_mqtt), to name a library that is missing or
    // lacks the functions and see that reported.
    const char* name = std::getenv("SENSORTOOL_MOSQUITTO_LIBRARY");
    if (!name || !*name)
        name = kLibrary;
    const auto failed = [&l, name] {
        const char* why = dlerror();
        l.error =
            QCoreApplication::translate("mqtt", "%1 无法加载：%2")
                .arg(QString::fromLocal8Bit(name), why ? QString::fromLocal8Bit(why) : QString());
        return l;
    };
    // Never closed: a publisher started again uses it, and libcrypto does not
    // take being unloaded well.
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return failed();
#define SENSORTOOL_MOSQUITTO_RESOLVE(fn)                                                           \
    l.functions.fn = reinterpret_cast<decltype(l.functions.fn)>(dlsym(handle, #fn));               \
    if (!l.functions.fn)                                                                           \
        return failed();
    SENSORTOOL_MOSQUITTO_FUNCTIONS(SENSORTOOL_MOSQUITTO_RESOLVE)
#undef SENSORTOOL_MOSQUITTO_RESOLVE
    l.functions.mosquitto_lib_init();
    l.ok = true;
    return l;
}

#endif

const Loaded& loaded() {
    static std::once_flag once;
    static Loaded l;
    std::call_once(once, [] { l = load(); });
    return l;
}

} // namespace

const Mosquitto* loadMosquitto(QString* error) {
    const Loaded& l = loaded();
    if (!l.ok && error)
        *error = l.error;
    return l.ok ? &l.functions : nullptr;
}

const Mosquitto& libmosquitto() {
    const Loaded& l = loaded();
    Q_ASSERT(l.ok);
    return l.functions;
}

} // namespace mqtt
