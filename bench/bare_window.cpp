// SPDX-License-Identifier: GPL-3.0-or-later
// The anchor of the start-up and memory figures of lightness.sh: a bare Qt 6
// Widgets window of the main window's size (834 x 653), nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(834, 653);
    window.show();
    return QApplication::exec();
}
