// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QString>
#include <QTest>
#include <unistd.h>

// The forms "ports" beside the program takes when it is there but is no
// folder that can be read: an unmounted stick's link, a file, a loop.
enum class BrokenPorts { PlainFile, DanglingLink, LinkLoop, UnreadableFolder };
Q_DECLARE_METATYPE(BrokenPorts)

// One row per form, in a test's _data() with the column "ports".
inline void addBrokenPortsRows() {
    QTest::addColumn<BrokenPorts>("ports");
    QTest::newRow("plain file") << BrokenPorts::PlainFile;
    QTest::newRow("dangling link") << BrokenPorts::DanglingLink;
    QTest::newRow("link loop") << BrokenPorts::LinkLoop;
    QTest::newRow("unreadable folder") << BrokenPorts::UnreadableFolder;
}

// Lays out "ports" in the folder as the form says; false when it cannot be
// made (the folder's rights do not bind root).
inline bool makeBrokenPorts(const QString& folder, BrokenPorts form) {
    const QDir dir(folder);
    const QString ports = dir.filePath(QStringLiteral("ports"));
    switch (form) {
    case BrokenPorts::PlainFile: {
        QFile f(ports);
        return f.open(QIODevice::WriteOnly) && f.write("COM1\n") == 5;
    }
    case BrokenPorts::DanglingLink:
        return QFile::link(dir.filePath(QStringLiteral("unmounted-stick/ports")), ports);
    case BrokenPorts::LinkLoop:
        return QFile::link(dir.filePath(QStringLiteral("loop")), ports) &&
               QFile::link(ports, dir.filePath(QStringLiteral("loop")));
    case BrokenPorts::UnreadableFolder:
        return ::geteuid() != 0 && dir.mkdir(QStringLiteral("ports")) &&
               QFile::setPermissions(ports, QFileDevice::WriteOwner);
    }
    return false;
}

// Makes the layout or skips the row that cannot be laid out here.
#define MAKE_BROKEN_PORTS(folder, form)                                                            \
    do {                                                                                           \
        if (form == BrokenPorts::UnreadableFolder && ::geteuid() == 0)                             \
            QSKIP("root reads any folder");                                                        \
        QVERIFY(makeBrokenPorts(folder, form));                                                    \
    } while (false)
