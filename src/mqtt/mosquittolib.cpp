// SPDX-License-Identifier: GPL-3.0-or-later
#include "mosquittolib.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <QCoreApplication>

namespace mqtt {

namespace {

constexpr const char* kLibrary = "libmosquitto.so.1";

struct Loaded {
    Mosquitto functions;
    bool ok = false;
    QString error;
};

Loaded load() {
    Loaded l;
    // The tests name a library that does not exist here, to see the failure
    // reported; nothing else sets it.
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
    // Loaded for good: libcrypto does not take being unloaded well, and a
    // publisher started again would load it again.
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
