// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "preferences.h"
#include "serial/settingslocation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ui {

// Turns the command line into StartOptions, or ends the process when the line asks only for an
// answer or holds a mistake. answerWithoutWindow scans the raw arguments and, on a match, runs the
// same parser under a core application, so both paths share one set of options.
// rendersWithoutWindow only scans and needs no application object. A caller of parseStartOptions
// must expect that it may not return: help, version and the settings folder exit with success, bad
// input with failure.
StartOptions parseStartOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Modbus-RTU sensor commissioning tool (window).\n"
                       "Settings: comm.set and %1 beside the program when it is a portable copy,\n"
                       "otherwise in %2.")
            .arg(QString::fromLatin1(kPreferencesFileName),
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
    const QCommandLineOption settingsDir(
        QStringLiteral("settings-dir"),
        QStringLiteral("Print the folder that holds comm.set, %1 and ports/, and exit.")
            .arg(QString::fromLatin1(kPreferencesFileName)));
    parser.addOption(settingsDir);
    const QCommandLineOption recordPdf(
        QStringLiteral("record-pdf"),
        QStringLiteral("Render the commissioning record JSON (as sensortool-cli record writes it)\n"
                       "into the PDF named after it, as the window's record does, and exit;\n"
                       "no window is shown."),
        QStringLiteral("JSON"));
    parser.addOption(recordPdf);
    parser.addPositionalArgument(QStringLiteral("PDF"),
                                 QStringLiteral("With --record-pdf: the PDF file to write."),
                                 QStringLiteral("[PDF]"));
    // Does not return for help, version or an unknown option; the checks below see only a line the
    // parser accepted.
    parser.process(arguments);
    // Answered before the file name and language checks, so a stray file name or a wrong --lang
    // beside it does not stop the folder from being printed.
    if (parser.isSet(settingsDir)) {
        const QString dir = serial::findSettingsDirectory(QCoreApplication::applicationDirPath(),
                                                          serial::userConfigDirectory());
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(dir)));
        std::exit(EXIT_SUCCESS);
    }
    // An option that was not given yields an empty string. The PDF name stays empty here until the
    // count of positional arguments has been checked.
    StartOptions options{parser.value(trafficLog), std::nullopt, parser.value(recordPdf), {}};
    const QStringList positional = parser.positionalArguments();
    // Exactly one file name with --record-pdf, none without it: "--record-pdf a.json" alone fails,
    // and so does a lone "b.pdf".
    if (parser.isSet(recordPdf) ? positional.size() != 1 : !positional.isEmpty()) {
        // value(0) gives an empty string for an empty list, where indexing would be out of range.
        std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(arguments.value(0)).fileName()),
                     parser.isSet(recordPdf) ? "--record-pdf JSON takes one PDF file name after it"
                                             : "a file name is taken only with --record-pdf");
        std::exit(EXIT_FAILURE);
    }
    // The check above left exactly one positional argument, so front() is valid.
    if (parser.isSet(recordPdf))
        options.recordPdf = positional.front();
    if (parser.isSet(lang)) {
        // An empty optional means the code was not recognised. Without --lang this is never
        // reached and language stays unset, which leaves the choice to the stored setting.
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

// Scans argv itself, so it can run before an application object exists. Both spellings count: the
// option as its own argument, and joined to its value by "=", where the 13 characters compared
// include that sign.
bool rendersWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--record-pdf") == 0 ||
            std::strncmp(argv[i], "--record-pdf=", 13) == 0)
            return true;
    return false;
}

std::optional<int> answerWithoutWindow(int argc, char** argv, const QString& version) {
    // Whole arguments are compared, so a spelling missing from this list does not match and the
    // function returns nothing. A new option that prints and exits has to be added here as well as
    // to the parser.
    static constexpr const char* kAnswered[] = {
        "--help", "-h", "-?", "--help-all", "--version", "-v", "--settings-dir"};
    bool asked = false;
    // Starts at 1 to skip the program name and stops at the first match.
    for (int i = 1; i < argc && !asked; ++i)
        for (const char* option : kAnswered)
            asked = asked || std::strcmp(argv[i], option) == 0;
    if (!asked)
        return std::nullopt;
    // Has to exist before the parsing: the argument list and the program's folder are both taken
    // from it.
    QCoreApplication app(argc, argv);
    // Set before the parsing, because --version prints the application's version.
    QCoreApplication::setApplicationVersion(version);
    // Prints and exits; a bad option beside it ends the program with its error.
    parseStartOptions(QCoreApplication::arguments());
    return EXIT_SUCCESS;
}

} // namespace ui
