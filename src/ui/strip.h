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

// One item of the strip: its full text, or a compact form of it, in one
// line. The full text is always its tooltip and its accessible name (a
// screen reader reads what the item says now); the fixed description of the
// item is its accessible description. An item that elides gives way down to
// minWidth when the strip is short of room; every other item keeps the width
// of what it shows.
class StripLabel : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Whole, Elide };

    StripLabel(Fit fit, int maxWidth, int minWidth, QWidget* parent = nullptr);
    // Shows `compact` in place of `text` unless it is empty.
    void setText(const QString& text, const QString& compact = {});
    QString text() const { return m_text; }
    // What the label paints: the compact form or the text, elided to fit.
    QString shownText() const { return m_shown; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString shown() const { return m_compact.isEmpty() ? m_text : m_compact; }
    void measure();
    void elide();

    QString m_text;
    QString m_compact;
    qreal m_advance = 0; // of shown() in the label's font
    QString m_shown;     // the text as it fits
    Fit m_fit;
    int m_maxWidth;
    int m_minWidth;
};

// The strip below the window's fixed area: a line with the items of
// commands::StripStatus and below it a line of flat buttons that open the
// tool's other windows. The items are laid out by priority: the exchange
// counters are never shortened, the last verdict gives way first, and the
// others show compact forms while their full texts are in their tooltips.
class Strip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    explicit Strip(QWidget* parent = nullptr);

    // Shows an item as StripStatus publishes it; an empty text hides it.
    void show(commands::StripItem item, const QString& text, commands::StripTone tone,
              const QString& compact = {});
    StripLabel* label(commands::StripItem item) const {
        return m_labels[static_cast<std::size_t>(item)];
    }

    // Where a button goes: at the right end of the buttons' line, or on the
    // first line right after the port's item (what belongs to the port).
    enum class Place { Buttons, AfterPort };

    // Adds a flat button: its text is also its accessible name, the tooltip
    // names the shortcut, which clicks it from anywhere in the window, a text
    // field with the focus included (Ctrl+U would clear the field there).
    QToolButton* addButton(const QString& text, const QString& tooltip,
                           const QKeySequence& shortcut, std::function<void()> slot,
                           Place place = Place::Buttons);

    // Adds a small flat list of choices at the right end, after every button;
    // the tooltip is also its accessible name.
    QComboBox* addChoice(const QStringList& items, const QString& tooltip);

    // The colour of a tone.
    static QColor colour(commands::StripTone tone);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QKeySequence> m_shortcuts; // of the buttons
    QHBoxLayout* m_items;
    QHBoxLayout* m_layout; // the buttons and lists
    int m_choices = 0;     // the lists at the end of the layout
    std::array<StripLabel*, commands::kStripItemCount> m_labels{};
};

} // namespace ui
