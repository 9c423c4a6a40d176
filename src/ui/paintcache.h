// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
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
//
// A box whose repaints are cached also keeps whole repaints of itself: a
// value that stays shows the same pixels at every poll, red after the query
// and black after the reply, and blending its large glyphs again is most of
// what the window paints. A repaint is kept the second time the box paints
// the same thing (text, colours, state, size) with nothing of it focused or
// selected, and at most two per box; a value that changes at every poll is
// painted as before and keeps nothing. The box's alignment, margins, frame
// and echo mode are taken as fixed.
class PaintCache : public QObject {
    Q_OBJECT
public:
    explicit PaintCache(QObject* parent = nullptr);
    ~PaintCache() override;

    void cachePanel(QLineEdit* box);
    // cachePanel(), and whole repaints of the box as above.
    void cacheRepaints(QLineEdit* box);
    // How many repaints a box keeps now.
    int keptRepaints(const QWidget* box) const;
    // A widget that paints its text over its parent, as a QLabel does.
    void cacheBackground(QWidget* label);

    // The parent's pixels under `w`, as the window's backing store holds them.
    static QImage parentPixels(QWidget* w, qreal dpr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a box's repaint shows.
    struct BoxKey {
        QString text;
        int state = 0;
        QRgb textColour = 0;
        QRgb base = 0;
        QSize size;
        qreal dpr = 1;
        int cursor = 0;
        int alignment = 0;
        bool operator==(const BoxKey&) const = default;
    };
    struct BoxRepaints {
        std::array<BoxKey, 4> seen; // the last keys painted, images or not
        std::size_t next = 0;
        QList<std::pair<BoxKey, QImage>> kept; // most recent first
    };
    bool paintBox(QLineEdit* box, QEvent* event);

    void watch(QWidget* w);
    void forgetChildren(const QWidget* parent);

    PanelStyle* m_style;
    QHash<const QWidget*, QImage> m_backgrounds; // the labels', null until painted
    QSet<const QWidget*> m_parents;
    QHash<const QWidget*, BoxRepaints> m_boxes;
};

} // namespace ui
