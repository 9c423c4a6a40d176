/*
 * Shows messages and questions as modal QMessageBoxes that block in exec() until the user answers.
 */
#include "qtmessageboxes.h"

#include <QMessageBox>

namespace ui {

void QtMessageBoxes::show(const QString& text, const QString& title, MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

Answer QtMessageBoxes::ask(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    // Enter on an unread question answers No; closing it counts as No too, since nothing but Yes
    // gives Answer::Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

} // namespace ui
