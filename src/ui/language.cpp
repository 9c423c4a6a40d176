// SPDX-License-Identifier: GPL-3.0-or-later
#include "language.h"

#include "preferences.h"

#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace ui {

namespace {

// The one table of stored codes, shared by reading and writing so that the two cannot drift apart.
// Chinese leaves the switch and takes the final return.
QString settingCode(LanguageSetting setting) {
    switch (setting) {
    case LanguageSetting::English:
        return QStringLiteral("en");
    case LanguageSetting::Automatic:
        return QStringLiteral("auto");
    case LanguageSetting::Chinese:
        break;
    }
    return QStringLiteral("zh");
}

} // namespace

LanguageSetting readLanguageSetting(const QSettings& preferences) {
    const QString code = preferences.value(kLanguageKey).toString();
    // The match is exact: "EN" or a missing key matches neither code and ends as Chinese.
    if (code == settingCode(LanguageSetting::English))
        return LanguageSetting::English;
    if (code == settingCode(LanguageSetting::Automatic))
        return LanguageSetting::Automatic;
    return LanguageSetting::Chinese;
}

void writeLanguageSetting(QSettings& preferences, LanguageSetting setting) {
    // Automatic is stored as "auto", not as the language it led to, so a later run follows the
    // system locale afresh.
    preferences.setValue(kLanguageKey, settingCode(setting));
}

Language chooseLanguage(std::optional<Language> requested, LanguageSetting setting,
                        const QLocale& system) {
    if (requested)
        return *requested;
    switch (setting) {
    case LanguageSetting::Chinese:
        return Language::Chinese;
    case LanguageSetting::English:
        return Language::English;
    case LanguageSetting::Automatic:
        break;
    }
    // Only the language counts, not script or country: zh_TW gives Chinese, de_DE English.
    return system.language() == QLocale::Chinese ? Language::Chinese : Language::English;
}

Language languageOfThisRun(std::optional<Language> requested, const QString& settingsDir,
                           const QLocale& system) {
    // The preferences are opened and read even when a language is requested, since arguments are
    // evaluated before the call.
    return chooseLanguage(requested, readLanguageSetting(*openPreferences(settingsDir)), system);
}

// The caller must keep the translator alive while it is installed: Qt does not take ownership.
std::unique_ptr<QTranslator> loadTranslation(Language language) {
    if (language == Language::Chinese)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/i18n/sensortool_en.qm")))
        return nullptr;
    return translator;
}

std::unique_ptr<QTranslator> loadQtTranslation(Language language) {
    if (language == Language::English)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // The locale is fixed, not the system's, so a zh_TW system also asks for the catalogue of
    // China.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

} // namespace ui
