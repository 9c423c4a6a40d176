#pragma once

#include <QString>

class QWidget;

namespace ui {

enum class MessageIcon { None, Warning };

// The one way the tool shows a message box: modal, the literal text, an OK
// button, the title given (or else the application title) and an optional
// icon. Tests install their own implementation to see and answer boxes.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns once the box has been dismissed.
    virtual void show(const QString& text, const QString& title, MessageIcon icon) = 0;
};

// Real QMessageBoxes, parented to the main window.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void show(const QString& text, const QString& title, MessageIcon icon) override;

private:
    QWidget* m_parent;
};

} // namespace ui
