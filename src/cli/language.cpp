// SPDX-License-Identifier: GPL-3.0-or-later
#include "language.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace cli {

Language chooseLanguage(std::optional<Language> requested, const QLocale& system) {
    if (requested)
        return *requested;
    // The messages' language comes first among the interface languages; the
    // numeric locale (QLocale::language()) may well be another.
    const QStringList languages = system.uiLanguages();
    if (!languages.isEmpty() && QLocale(languages.front()).language() == QLocale::Chinese)
        return Language::Chinese;
    return Language::English;
}

Catalogues::Catalogues(Language language) {
    if (language == Language::English) {
        install(QStringLiteral(":/i18n/sensortool_en.qm"));
        return;
    }
    install(QStringLiteral(":/i18n/sensortool-cli_zh.qm"));
    // Qt's own texts (a serial port's error) where the system has them.
    install(QStringLiteral("qt_zh_CN.qm"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

Catalogues::~Catalogues() {
    for (const auto& t : m_installed)
        QCoreApplication::removeTranslator(t.get());
}

void Catalogues::install(const QString& file, const QString& dir) {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(file, dir) && QCoreApplication::installTranslator(translator.get()))
        m_installed.push_back(std::move(translator));
}

} // namespace cli
