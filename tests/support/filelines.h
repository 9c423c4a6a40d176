#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The lines of a file as written, each with its CR where the file ends its
// lines with CR LF, without the empty rest after the last line end; none when
// the file cannot be read.
inline QList<QByteArray> fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
