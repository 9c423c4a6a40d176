// SPDX-License-Identifier: GPL-3.0-or-later
#include "writer.h"

#include "language.h"
#include "output.h"

namespace cli {

QString Writer::phrase(const char* source) const {
    return m_json ? QString::fromLatin1(source) : Texts::tr(source);
}

bool Writer::write(const Result& result) {
    if (m_json)
        writeJson(result);
    else
        writeText(result);
    // Asked after the write, so a failure while writing this very result already gives false.
    return !Output::failed();
}

} // namespace cli
