// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/startup.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

void prepareEnvironment() {
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
}

} // namespace platform
