// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/startup.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace platform {

namespace {

void setUnlessSet(const char* name, QByteArrayView value) {
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value.toByteArray());
}

} // namespace

void prepareEnvironment(Program program) {
#ifdef Q_OS_LINUX
    setUnlessSet("TZ", ":/etc/localtime");
#endif
    if (program == Program::CommandLine)
        setUnlessSet("QT_NO_GLIB", "1");
}

} // namespace platform
