// SPDX-License-Identifier: GPL-3.0-or-later
// sensortool-cli: the tool's commands without a window, for scripts and test rigs.
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "runner.h"
#include "serial/clock.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // Qt's own event dispatcher: lighter per wake-up than GLib's, and a tool
    // without a window has no GLib sources to serve.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    serial::nameLocalZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sensortool-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SENSORTOOL_VERSION));

    const cli::Parsed parsed = cli::parseArguments(app.arguments().mid(1));
    switch (parsed.kind) {
    case cli::Parsed::Kind::Help:
        cli::Output(false).text(cli::helpText().trimmed());
        return 0;
    case cli::Parsed::Kind::Version:
        cli::Output(false).text(QStringLiteral("sensortool-cli %1").arg(SENSORTOOL_VERSION));
        return 0;
    case cli::Parsed::Kind::Error:
        cli::complain(parsed.error);
        cli::say(QStringLiteral("Try 'sensortool-cli --help' for the commands and options."));
        return static_cast<int>(cli::Exit::Usage);
    case cli::Parsed::Kind::Run:
        break;
    }
    cli::Interrupts interrupts;
    cli::Runner runner(parsed.options, QCoreApplication::applicationDirPath(), interrupts);
    return runner.run();
}
