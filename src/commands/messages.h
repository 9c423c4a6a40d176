#pragma once

#include <QString>

namespace commands {

enum class MessageIcon { None, Warning };

// The answer to a question box.
enum class Answer { Yes, No };

// The one way the tool shows a message box: modal, the literal text, an OK
// button, the title given (or else the application title) and an optional
// icon; or a question with Yes and No. The window shows real boxes; the command-line tool and tests
// install their own implementation to print, record or answer them.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns once the box has been dismissed.
    virtual void show(const QString& text, const QString& title, MessageIcon icon) = 0;
    // Returns the answer once the question has been answered; a box closed
    // without one is No.
    virtual Answer ask(const QString& text, const QString& title) = 0;
};

} // namespace commands
