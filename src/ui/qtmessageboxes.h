/*
 * Carries out the message box interface of the commands with Qt widgets, under a parent that can
 * be set after construction and applies from the next box on.
 */
#pragma once

#include "commands/messages.h"

class QWidget;

namespace ui {

using commands::Answer;
using commands::MessageBoxes;
using commands::MessageIcon;

// Real QMessageBoxes, parented to the main window.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void show(const QString& text, const QString& title, MessageIcon icon) override;
    Answer ask(const QString& text, const QString& title) override;

private:
    // Null gives boxes without a parent.
    QWidget* m_parent;
};

} // namespace ui
