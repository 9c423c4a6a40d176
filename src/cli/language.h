// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/language.h"

#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <vector>

namespace cli {

// The language of the command line's messages. The shared libraries write
// theirs in Chinese and the command line its own in English; each has the
// other language in a catalogue.
using Language = core::Language;

// The command line's own texts, Texts::tr("..."): English in the sources,
// their Chinese in translations/sensortool-cli_zh.ts.
class Texts {
    Q_DECLARE_TR_FUNCTIONS(cli)
};

using core::languageFromCode;

// --lang when given, else the locale's messages language (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG as Qt reads them): Chinese for any zh_*, English for
// every other, C and POSIX included.
Language chooseLanguage(std::optional<Language> requested, const QLocale& system);

// The catalogues of a language, installed into the application for as long
// as the object lives: in English the shared texts' English, in Chinese the
// command line's own Chinese and Qt's.
class Catalogues {
public:
    explicit Catalogues(Language language);
    ~Catalogues();
    Catalogues(const Catalogues&) = delete;
    Catalogues& operator=(const Catalogues&) = delete;

private:
    void install(const QString& file, const QString& dir = QString());

    std::vector<std::unique_ptr<QTranslator>> m_installed;
};

} // namespace cli
