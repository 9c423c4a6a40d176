// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/stripstatus.h"

#include <array>
#include <functional>
#include <QKeySequence>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QToolButton;

namespace ui {

// A label that shows as much of its text as fits, eliding the rest, with the
// whole text as its tooltip when it does not fit.
class StripLabel : public QWidget {
    Q_OBJECT
public:
    // At most maxWidth wide; when the strip is short of room it gives way
    // down to minWidth (or its text's width if less) before it elides.
    StripLabel(Qt::TextElideMode elide, int maxWidth, int minWidth, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_text;
    qreal m_advance = 0; // of m_text in the label's font
    QString m_shown;     // the text as it fits
    Qt::TextElideMode m_elide;
    int m_maxWidth;
    int m_minWidth;
};

// The strip below the window's fixed area: one line with the items of
// commands::StripStatus and flat buttons that open the tool's other windows.
class Strip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 26;

    explicit Strip(QWidget* parent = nullptr);

    // Shows an item as StripStatus publishes it; an empty text hides it.
    void show(commands::StripItem item, const QString& text, commands::StripTone tone);
    StripLabel* label(commands::StripItem item) const {
        return m_labels[static_cast<std::size_t>(item)];
    }

    // Adds a flat button at the right end: its text is also its accessible
    // name, the tooltip names the shortcut, which clicks it from anywhere in
    // the window.
    QToolButton* addButton(const QString& text, const QString& tooltip,
                           const QKeySequence& shortcut, std::function<void()> slot);

    // Adds a small flat list of choices at the right end, after every button;
    // the tooltip is also its accessible name.
    QComboBox* addChoice(const QStringList& items, const QString& tooltip);

    // The colour of a tone.
    static QColor colour(commands::StripTone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
    int m_choices = 0; // the lists at the end of the layout
    std::array<StripLabel*, commands::kStripItemCount> m_labels{};
};

} // namespace ui
