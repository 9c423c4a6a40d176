// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "serial/settingslocation.h"

#include <QCommandLineParser>
#include <QDir>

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
    parser.process(arguments);
    return {parser.value(trafficLog)};
}

} // namespace ui
