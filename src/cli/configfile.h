// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace cli {

// One line of a --config file: `key = value`.
struct ConfigEntry {
    QString key;
    QString value; // trimmed; may be empty
    int line = 0;
};

// The keys a --config file takes: the long options of a run, without their
// dashes. The global ones apply to every command; those of a command to the
// commands that have that option, and are passed over by the others.
const QStringList& configGlobalKeys();
const QStringList& configCommandKeys();

// The entries of a --config file: one `key = value` a line, blanks around
// either ignored; empty lines and lines starting with # or ; are comments.
// A line without "=", a [section], a key that is none of the keys above or a
// key given twice is a usage error naming `path`, the line and what is allowed.
QList<ConfigEntry> parseConfigFile(const QString& path, QByteArrayView content);

// Reads the file (a regular file only, as comm.set) and parses it; a file
// that cannot be read is a usage error too.
QList<ConfigEntry> readConfigFile(const QString& path);

// "PATH:LINE: reason", the form of every error of a --config file.
QString configError(const QString& path, int line, const QString& reason);

} // namespace cli
