// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon, as the window draws it, as PNG files for the hicolor icon theme:
// make_icons OUTDIR SIZE... makes OUTDIR/<SIZE>x<SIZE>/apps/sensortool.png for each size.
#include "ui/lamps.h"

#include <cstdio>
#include <QDir>
#include <QImage>
#include <QString>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons OUTDIR SIZE...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString file = QDir(dir).filePath(QStringLiteral("sensortool.png"));
        if (!QDir().mkpath(dir) || !ui::iconImage(size, size).save(file, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
