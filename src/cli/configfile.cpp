// SPDX-License-Identifier: GPL-3.0-or-later
#include "configfile.h"

#include "args.h"
#include "language.h"

#include "serial/settingsfile.h"

#include <QFileInfo>

namespace cli {

namespace {

// A bus's file is a few lines; anything longer is no such file.
constexpr qint64 kConfigReadLimit = 64 * 1024;

} // namespace

// Built at the first call and shared from then on. A key must stand here or in configCommandKeys()
// for parseConfigFile() to accept it.
const QStringList& configGlobalKeys() {
    static const QStringList keys{"port", "baud",    "parity",  "stop-bits",
                                  "addr", "timeout", "retries", "traffic-log"};
    return keys;
}

const QStringList& configCommandKeys() {
    static const QStringList keys{"interval",       "count",       "csv",
                                  "mqtt",           "mqtt-prefix", "mqtt-user",
                                  "mqtt-client-id", "ha-discovery"};
    return keys;
}

QString configError(const QString& path, int line, const QString& reason) {
    return QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(reason);
}

// Returns the entries in file order, each key at most once and with its line number counted from
// 1. The first bad line throws, so no partial list comes back. Values are not checked here: "port
// =" yields an empty one.
QList<ConfigEntry> parseConfigFile(const QString& path, QByteArrayView content) {
    QList<ConfigEntry> entries;
    const QStringList lines = QString::fromUtf8(content).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        // Trimming also drops the '\r' of a file with CRLF line ends.
        const QString line = lines[i].trimmed();
        // A '#' or ';' starts a comment only at the front of a line; after a value it stays part
        // of the value.
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        const auto refuse = [&](const QString& reason) { fail(configError(path, number, reason)); };
        if (line.startsWith(u'['))
            refuse(Texts::tr("'%1': the file has no sections, only key = value lines").arg(line));
        // The first '=' splits, so "csv = a=b" keeps the value "a=b".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            refuse(Texts::tr("'%1' is no key = value line").arg(line));
        ConfigEntry e{line.first(eq).trimmed(), line.sliced(eq + 1).trimmed(), number};
        // The match is exact and case-sensitive; "= 5" has an empty key and is refused here too.
        if (!configGlobalKeys().contains(e.key) && !configCommandKeys().contains(e.key))
            refuse(Texts::tr("unknown key '%1' (the keys: %2)")
                       .arg(e.key, (configGlobalKeys() + configCommandKeys()).join(u", ")));
        for (const ConfigEntry& before : entries)
            if (before.key == e.key)
                refuse(Texts::tr("'%1' again (first on line %2)").arg(e.key).arg(before.line));
        entries.append(e);
    }
    return entries;
}

// The file is looked at again after a failed read only to word the message; fail() does not
// return, so the content is present when it is parsed.
QList<ConfigEntry> readConfigFile(const QString& path) {
    const std::optional<QByteArray> content = serial::readRegularFile(path, kConfigReadLimit);
    if (!content) {
        const QFileInfo info(path);
        fail(Texts::tr("--config: %1: %2")
                 .arg(path, !info.exists()   ? Texts::tr("no such file")
                            : !info.isFile() ? Texts::tr("not a regular file")
                                             : Texts::tr("cannot be read")));
    }
    return parseConfigFile(path, *content);
}

} // namespace cli
