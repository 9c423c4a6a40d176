/*
 * Tracks the selected entry of an editable combo box apart from its text: a pick or select()
 * stores the index and emits selected(), while typing or showText() resets it to -1 silently.
 */
#include "listbox.h"

#include <QLineEdit>

namespace ui {

ListBox::ListBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // activated and textEdited come only from the user's actions, so select() has to emit by
    // itself, and setEditText() does not undo the index it stores.
    connect(this, &QComboBox::activated, this, [this](int i) {
        m_selected = i;
        emit selected(i);
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_selected = -1; });
}

void ListBox::select(int i) {
    if (i < 0 || i >= count())
        return;
    setCurrentIndex(i);
    setEditText(itemText(i));
    m_selected = i;
    emit selected(i);
}

void ListBox::showText(const QString& text) {
    setCurrentIndex(-1);
    setEditText(text);
    m_selected = -1;
}

} // namespace ui
