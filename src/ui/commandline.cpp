// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "serial/settingslocation.h"

#include <cstdio>
#include <cstdlib>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace ui {

StartOptions parseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Modbus-RTU sensor commissioning tool (window).\n"
                       "Settings: comm.set and %1 beside the program when it is a portable copy,\n"
                       "otherwise in %2.")
            .arg(QString::fromLatin1(serial::kPreferencesFileName),
                 QDir::toNativeSeparators(serial::userConfigDirectory())));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption trafficLog(
        QStringLiteral("traffic-log"),
        QStringLiteral("Append one line per frame on the line to FILE (UTF-8, tab-separated)."),
        QStringLiteral("FILE"));
    parser.addOption(trafficLog);
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QStringLiteral("Interface language of this run: zh (Simplified Chinese) or en (English);\n"
                       "without it the language setting of the window's strip applies."),
        QStringLiteral("zh|en"));
    parser.addOption(lang);
    parser.process(arguments);
    StartOptions options{parser.value(trafficLog), std::nullopt};
    if (parser.isSet(lang)) {
        options.language = languageFromCode(parser.value(lang));
        if (!options.language) {
            std::fprintf(stderr, "%s: --lang takes zh or en, not '%s'\n",
                         qPrintable(QFileInfo(arguments.value(0)).fileName()),
                         qPrintable(parser.value(lang)));
            std::exit(EXIT_FAILURE);
        }
    }
    return options;
}

} // namespace ui
