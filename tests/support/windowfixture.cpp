/*
 * Writes and reads back comm.set in the fixture's own directory.
 */
#include "windowfixture.h"

#include <QFile>

void WindowFixture::writeSettings(const QByteArray& content) {
    QFile f(dir.filePath("comm.set"));
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

void WindowFixture::startWith(int port, int rate) {
    writeSettings(QByteArray::number(port) + ',' + QByteArray::number(rate) + "\r\n");
    // Start-up takes its port and rate from the file, so writing comes first.
    w->load();
    messages.boxes.clear();
}

QByteArray WindowFixture::settingsOnDisk() const {
    QFile f(dir.filePath("comm.set"));
    // A missing file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
