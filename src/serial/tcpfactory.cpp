// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcpfactory.h"

#include "modulefile.h"

#ifndef SENSORTOOL_TCP_MODULE_NAME
#error "SENSORTOOL_TCP_MODULE_NAME must name the module's file"
#endif

namespace serial {

TcpTransportFactory tcpModule(QStringList paths) {
    // Shared by the copies of the factory.
    auto factory = std::make_shared<TcpModuleFactory>(nullptr);
    return [paths = std::move(paths), factory](const LineUrl& url,
                                               QString* error) -> std::unique_ptr<Transport> {
        // The pointer stays null until a load succeeds; after that each call through any copy of
        // the factory uses it directly, without resolving the module again.
        if (!*factory) {
            QString why;
            *factory =
                reinterpret_cast<TcpModuleFactory>(resolveModule(paths, kTcpModuleFactory, &why));
            // The reason is written without a null check, so callers must pass a valid error.
            if (!*factory) {
                *error = QStringLiteral("the TCP transport cannot be loaded: %1").arg(why);
                return nullptr;
            }
        }
        // The module hands back a bare pointer; ownership passes to the caller here.
        return std::unique_ptr<Transport>((*factory)(&url));
    };
}

QStringList tcpModulePaths(const QString& programDir) {
    return modulePaths(programDir, QStringLiteral(SENSORTOOL_TCP_MODULE_NAME));
}

} // namespace serial
