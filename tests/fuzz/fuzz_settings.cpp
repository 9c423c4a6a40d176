// Fuzzes the comm.set reader; whatever it reads must write and read back the same.
#include "serial/settingsfile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto s = serial::parseSettingsFile(content);
    if (!s)
        return 0;
    const auto back = serial::parseSettingsFile(serial::formatSettingsFile(s->port, s->rate));
    if (!back || back->port != s->port || back->rate != s->rate)
        __builtin_trap();
    return 0;
}
