#pragma once

#include "commands/messages.h"

#include <functional>
#include <QList>

// Records every message box instead of showing it. onShow, when set, runs
// while the "box" is open, as the nested event loop of a real modal box would.
class RecordingMessages : public commands::MessageBoxes {
public:
    struct Box {
        QString text;
        QString title;
        commands::MessageIcon icon;
    };
    QList<Box> boxes;
    std::function<void()> onShow;

    void show(const QString& text, const QString& title, commands::MessageIcon icon) override {
        boxes.append({text, title, icon});
        if (onShow)
            onShow();
    }
    QStringList texts() const {
        QStringList t;
        for (const Box& b : boxes)
            t << b.text;
        return t;
    }
};
