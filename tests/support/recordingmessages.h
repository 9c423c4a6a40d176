#pragma once

#include "commands/messages.h"

#include <functional>
#include <QList>

// Records every message box instead of showing it; a question is answered
// `answer` and recorded with `question` set. onShow, when set, runs
// while the "box" is open, as the nested event loop of a real modal box would.
class RecordingMessages : public commands::MessageBoxes {
public:
    struct Box {
        QString text;
        QString title;
        commands::MessageIcon icon;
        bool question = false;
    };
    QList<Box> boxes;
    std::function<void()> onShow;
    commands::Answer answer = commands::Answer::No;

    void show(const QString& text, const QString& title, commands::MessageIcon icon) override {
        boxes.append({text, title, icon});
        if (onShow)
            onShow();
    }
    commands::Answer ask(const QString& text, const QString& title) override {
        boxes.append({text, title, commands::MessageIcon::None, true});
        if (onShow)
            onShow();
        return answer;
    }
    QStringList texts() const {
        QStringList t;
        for (const Box& b : boxes)
            t << b.text;
        return t;
    }
};
