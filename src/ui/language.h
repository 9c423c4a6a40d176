// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/language.h"

#include <memory>
#include <optional>
#include <QLocale>
#include <QString>

class QSettings;
class QTranslator;

namespace ui {

// The languages of the interface. Simplified Chinese is the language the
// texts are written in; English comes from the translation built into the
// program.
using Language = core::Language;

// The language setting of the strip: a language, or the system's.
enum class LanguageSetting { Chinese, English, Automatic };

// The preference key in sensortool.ini; its values are "zh", "en" and "auto".
inline constexpr const char* kLanguageKey = "ui/language";

using core::languageFromCode;

// The setting stored under kLanguageKey: Chinese when there is none or it
// holds an unknown value.
LanguageSetting readLanguageSetting(const QSettings& preferences);
void writeLanguageSetting(QSettings& preferences, LanguageSetting setting);

// The language of this run: --lang when given, else the setting; the
// automatic setting follows the system locale, Chinese for any Chinese
// locale and English for every other.
Language chooseLanguage(std::optional<Language> requested, LanguageSetting setting,
                        const QLocale& system);

// chooseLanguage with the setting stored in the preferences of the settings
// folder.
Language languageOfThisRun(std::optional<Language> requested, const QString& settingsDir,
                           const QLocale& system);

// The translation of the language, to install before any window is built.
// Chinese, the language of the texts themselves, has none; nothing either
// when the English translation built into the program cannot be loaded.
std::unique_ptr<QTranslator> loadTranslation(Language language);

// Qt's own texts (the file dialogs' "Look in", "File name", "Save", the message boxes'
// buttons) in the language: Qt's Chinese catalogue qtbase_zh_CN from Qt's translations folder
// (Debian's qt6-translations-l10n). English, Qt's own language, needs none; nothing either when
// the catalogue is not installed, and those texts stay English.
std::unique_ptr<QTranslator> loadQtTranslation(Language language);

} // namespace ui
