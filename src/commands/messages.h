#pragma once

#include <QString>

namespace commands {

enum class MessageIcon { None, Warning };

// The one way the tool shows a message box: modal, the literal text, an OK
// button, the title given (or else the application title) and an optional
// icon. The window shows real boxes; the command-line tool and tests install
// their own implementation to print, record or answer them.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns once the box has been dismissed.
    virtual void show(const QString& text, const QString& title, MessageIcon icon) = 0;
};

} // namespace commands
