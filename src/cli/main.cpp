// SPDX-License-Identifier: GPL-3.0-or-later
// sensortool-cli: the tool's commands without a window, for scripts and test rigs.
#include "language.h"
#include "options.h"
#include "output.h"
#include "platform/interrupts.h"
#include "platform/startup.h"
#include "runner.h"

#include <csignal>
#include <QCoreApplication>

int main(int argc, char** argv) {
    platform::prepareEnvironment();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sensortool-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SENSORTOOL_VERSION));

#ifdef Q_OS_UNIX
    // A closed output pipe is a write error the run reports and ends on (with
    // MQTT, after the queued readings went out), not a signal that kills it
    // midway; libmosquitto ignores the signal anyway.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    const auto shown = [](const QString& text) {
        return static_cast<int>(cli::Output::text(text) ? cli::Exit::Ok : cli::Exit::Output);
    };
    const QStringList args = app.arguments().mid(1);
    // Every message, a usage error's too, comes in the run's language.
    const cli::Catalogues catalogues(
        cli::chooseLanguage(cli::requestedLanguage(args), QLocale::system()));
    const cli::Parsed parsed = cli::parseArguments(args);
    switch (parsed.kind) {
    case cli::Parsed::Kind::Help:
        return shown(cli::helpText().trimmed());
    case cli::Parsed::Kind::Version:
        return shown(QStringLiteral("sensortool-cli %1").arg(SENSORTOOL_VERSION));
    case cli::Parsed::Kind::Error:
        cli::complain(parsed.error);
        cli::say(cli::Texts::tr("Try 'sensortool-cli --help' for the commands and options."));
        return static_cast<int>(cli::Exit::Usage);
    case cli::Parsed::Kind::Run:
        break;
    }
    platform::Interrupts interrupts;
    cli::Runner runner(parsed.options, QCoreApplication::applicationDirPath(), interrupts);
    return static_cast<int>(runner.run(*parsed.command));
}
