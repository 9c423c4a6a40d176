// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

// A control of a window's fixed area, reached by its name (its objectName):
// the way tests, benches and the pixel tools reach the window's controls. A
// name that matches no control of that type, or more than one, stops the run
// with the name, so a renamed control cannot pass unseen.
template <class T> T* control(const QWidget& window, const char* name) {
    const QList<T*> found = window.findChildren<T*>(QString::fromLatin1(name));
    if (found.size() != 1)
        qFatal("control \"%s\": %d of that type under %s", name, int(found.size()),
               qPrintable(window.objectName()));
    return found.front();
}

// One control of an array, named with its index: txtValue(0), cmdSet(2).
template <class T> T* control(const QWidget& window, const char* name, int index) {
    const QByteArray indexed = QByteArray(name) + '(' + QByteArray::number(index) + ')';
    return control<T>(window, indexed.constData());
}

// Every control of an array in the order of their indexes, from name(0) on.
template <class T> QList<T*> controls(const QWidget& window, const char* name) {
    QList<T*> found;
    for (;;) {
        const QByteArray indexed = QByteArray(name) + '(' + QByteArray::number(found.size()) + ')';
        T* next = window.findChild<T*>(QString::fromLatin1(indexed));
        if (!next)
            break;
        found << next;
    }
    if (found.isEmpty())
        qFatal("control array \"%s\": no %s(0) under %s", name, name,
               qPrintable(window.objectName()));
    return found;
}
