// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results.h"

#include <QString>

namespace cli {

// Standard output in the run's format: each command hands its results here
// and never formats them itself. Every line goes out at once (see Output).
class Writer {
public:
    // Text lines for a person, or one JSON object a line for a script.
    explicit Writer(bool json) : m_json(json) {}

    // A reason marked with QT_TRANSLATE_NOOP("cli", ...): in the run's
    // language for a person, as written (English) for a script.
    QString phrase(const char* source) const;
    // Whether a progress line on a terminal's standard error may go beside
    // the results.
    bool besideProgress() const { return !m_json; }

    // One result, in the format's lines; false once standard output takes no
    // more.
    bool write(const Result& result);

private:
    bool m_json;
};

// Each format's lines of any result: an overload for each kind of result in
// textwriter.cpp and jsonwriter.cpp, chosen by the result's type.
void writeText(const Result& result);
void writeJson(const Result& result);

} // namespace cli
