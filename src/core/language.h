// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QString>

namespace core {

// The two languages of the interface, the window's and the command line's. Simplified Chinese
// is the language the shared texts are written in; English comes from a catalogue.
enum class Language { Chinese, English };

// "zh" and "en", as --lang takes them; nothing for any other text.
inline std::optional<Language> languageFromCode(const QString& code) {
    if (code == u"zh")
        return Language::Chinese;
    if (code == u"en")
        return Language::English;
    return std::nullopt;
}

} // namespace core
