// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

class QLineEdit;

namespace ui {

class PanelStyle;

// Repaints of fields that change while polling, from images painted once.
//
// A text box's frame is anti-aliased: its corners let the parent show
// through, so every repaint of the box painted the parent beneath it and
// stroked the rounded frame again. A cached box keeps the parent's pixels
// under it with the frame drawn over them as one opaque image; a repaint
// copies that image and draws only the text. A cached label keeps the
// parent's pixels under it in the same way (the tinted group box under the
// counters, the strip under its counters), so a new count repaints the label
// alone.
//
// The image is what the parent and the style paint there; it is painted
// again when the widget's size, place, state or base colour, or the parent's size,
// palette, font, style or language changes. Siblings painted before the
// widget must not overlap it.
class PaintCache : public QObject {
    Q_OBJECT
public:
    explicit PaintCache(QObject* parent = nullptr);
    ~PaintCache() override;

    void cachePanel(QLineEdit* box);
    // A widget that paints its text over its parent, as a QLabel does.
    void cacheBackground(QWidget* label);

    // The parent's pixels under `w`, as the window's backing store holds them.
    static QImage parentPixels(QWidget* w, qreal dpr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* w);
    void forgetChildren(const QWidget* parent);

    PanelStyle* m_style;
    QHash<const QWidget*, QImage> m_backgrounds; // the labels', null until painted
    QSet<const QWidget*> m_parents;
};

} // namespace ui
