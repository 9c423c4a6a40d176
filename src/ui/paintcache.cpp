// SPDX-License-Identifier: GPL-3.0-or-later
#include "paintcache.h"

#include <algorithm>
#include <QApplication>
#include <QBackingStore>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace ui {

namespace {

// The format the window paints into, so the cached pixels blend as they
// would there.
QImage::Format paintFormat(const QWidget* w) {
    // The store may not exist yet, or may not paint into a QImage; both cases fall through to
    // RGB32.
    if (QBackingStore* store = w->window()->backingStore())
        if (const auto* image = dynamic_cast<const QImage*>(store->paintDevice()))
            return image->format();
    return QImage::Format_RGB32;
}

// How many whole repaints a box keeps.
constexpr qsizetype kKeptRepaints = 2;

// Events of a parent after which the pixels kept for its children no longer hold. A move of the
// parent is not among them: the children keep their places in it.
bool changesParentPixels(QEvent::Type t) {
    switch (t) {
    case QEvent::Resize:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LanguageChange:
    case QEvent::EnabledChange:
        return true;
    default:
        return false;
    }
}

} // namespace

// Draws a cached box's panel (its base, its frame and the parent beneath)
// from the image; everything else as the application's style does.
class PanelStyle : public QProxyStyle {
public:
    // A new style of the same name, because QProxyStyle takes ownership of its base and must not
    // take the application's own.
    PanelStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The kept image covers the whole widget, so a panel drawn in any other rectangle goes to
        // the base style.
        if (element != PE_PanelLineEdit || !widget || option->rect != widget->rect()) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const qreal dpr = painter->device()->devicePixelRatio();
        const Key key{option->rect.size(), option->state,
                      option->palette.brush(QPalette::Base).color().rgba(), dpr};
        // One entry per widget: another state, size, colour or scale replaces the panel kept
        // before.
        Entry& e = m_panels[widget];
        if (e.pieces.isEmpty() || !(e.key == key)) {
            // The parent's pixels go in first, so that the anti-aliased corners of the frame blend
            // over them.
            QImage image = PaintCache::parentPixels(const_cast<QWidget*>(widget), dpr);
            QPainter p(&image);
            QProxyStyle::drawPrimitive(element, option, &p, widget);
            // The painter has to let go of the image before it is moved into split().
            p.end();
            e = split(key, std::move(image));
        }
        const QPoint at = option->rect.topLeft();
        for (const Piece& piece : e.pieces)
            painter->drawImage(at + piece.at, piece.image);
        if (!e.inside.isEmpty())
            painter->fillRect(e.inside.translated(at), QColor::fromRgba(e.fill));
    }

    void forget(const QWidget* w) { m_panels.remove(w); }

private:
    struct Key {
        QSize size;
        State state;
        QRgb base;
        qreal dpr;
        bool operator==(const Key&) const = default;
    };
    struct Piece {
        QPoint at;
        QImage image;
    };
    // The panel as images and, inside them, a rectangle of one colour.
    struct Entry {
        Key key;
        QList<Piece> pieces;
        QRect inside;
        QRgb fill = 0;
    };

    // Inside its frame a panel is its base colour alone: what is kept is the
    // four edges around the largest such rectangle with even margins, a
    // tenth of the whole image for a value box. A panel with no such inside,
    // or painted at a scale other than 1, is kept whole.
    static Entry split(const Key& key, QImage image) {
        Entry e{key, {}, {}, 0};
        const QRect all = image.rect();
        const QPoint centre = all.center();
        // Pixels can be read as QRgb at 32 bits alone; other depths get 0, whose zero alpha also
        // rules out the fill below.
        const QRgb fill =
            image.depth() == 32
                ? reinterpret_cast<const QRgb*>(image.constScanLine(centre.y()))[centre.x()]
                : 0;
        const auto uniform = [&image, fill](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                if (!std::all_of(line + r.left(), line + r.right() + 1,
                                 [fill](QRgb px) { return px == fill; }))
                    return false;
            }
            return true;
        };
        // At scale 1 image pixels are widget coordinates, and an opaque fill replaces what lies
        // beneath instead of blending with it.
        if (key.dpr == 1 && image.depth() == 32 && qAlpha(fill) == 255) {
            // Margins grow from 1, so the first uniform inside is the largest. A 100 by 24 panel
            // with a plain 2 pixel frame fails at 1 and leaves 96 by 20 at 2.
            for (int m = 1; 2 * m < std::min(all.width(), all.height()); ++m) {
                const QRect inside = all.adjusted(m, m, -m, -m);
                if (!uniform(inside))
                    continue;
                e.inside = inside;
                e.fill = fill;
                const int w = all.width();
                const int h = all.height();
                // Top and bottom take the full width with the corners, the sides what lies
                // between, so no pixel is kept twice. In that example they are 100 by 2 and 2 by
                // 20.
                for (const QRect& edge : {QRect(0, 0, w, m), QRect(0, h - m, w, m),
                                          QRect(0, m, m, h - 2 * m), QRect(w - m, m, m, h - 2 * m)})
                    e.pieces.append({edge.topLeft(), image.copy(edge)});
                return e;
            }
        }
        e.pieces.append({QPoint(), std::move(image)});
        return e;
    }
    // Mutable because drawPrimitive() is const. Keys are bare addresses, so watch() removes a
    // widget's entry when it dies, before another widget can reuse the address.
    mutable QHash<const QWidget*, Entry> m_panels;
};

PaintCache::PaintCache(QObject* parent) : QObject(parent), m_style(new PanelStyle) {
    // QWidget::setStyle() does not take ownership, so the style shared by the boxes belongs to the
    // cache.
    m_style->setParent(this);
}

PaintCache::~PaintCache() = default;

QImage PaintCache::parentPixels(QWidget* w, qreal dpr) {
    QImage image(w->size() * dpr, paintFormat(w));
    image.setDevicePixelRatio(dpr);
    // Without DrawChildren neither the widget itself nor its siblings get into the image; painting
    // the widget here would lead back into its own paint. The widget must have a parent.
    w->parentWidget()->render(&image, QPoint(), QRegion(w->geometry()),
                              QWidget::DrawWindowBackground);
    return image;
}

void PaintCache::cachePanel(QLineEdit* box) {
    box->setStyle(m_style);
    // Qt then skips painting the parent beneath the box, which the panel's image already covers.
    box->setAttribute(Qt::WA_OpaquePaintEvent);
    watch(box);
}

void PaintCache::cacheRepaints(QLineEdit* box) {
    cachePanel(box);
    m_boxes.insert(box, BoxRepaints());
    box->installEventFilter(this);
}

int PaintCache::keptRepaints(const QWidget* box) const {
    const auto it = m_boxes.find(box);
    return it == m_boxes.end() ? 0 : static_cast<int>(it->kept.size());
}

void PaintCache::cacheBackground(QWidget* label) {
    label->setAttribute(Qt::WA_OpaquePaintEvent);
    label->installEventFilter(this);
    // A null image marks the label as cached but not painted; eventFilter() fills it at the next
    // paint.
    m_backgrounds.insert(label, QImage());
    watch(label);
}

void PaintCache::watch(QWidget* w) {
    connect(w, &QObject::destroyed, this, [this, w] {
        m_style->forget(w);
        m_backgrounds.remove(w);
        m_boxes.remove(w);
    });
    // Read once, so the widget must already sit in its parent. Siblings share one filter and one
    // connection on it.
    QWidget* parent = w->parentWidget();
    if (!m_parents.contains(parent)) {
        m_parents.insert(parent);
        parent->installEventFilter(this);
        connect(parent, &QObject::destroyed, this, [this, parent] { m_parents.remove(parent); });
    }
}

void PaintCache::forgetChildren(const QWidget* parent) {
    for (QObject* child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        const auto* w = static_cast<const QWidget*>(child);
        // The panel entry goes altogether, while labels and boxes keep an emptied one: their
        // presence in the maps is what tells eventFilter() to handle them.
        m_style->forget(w);
        if (auto it = m_backgrounds.find(w); it != m_backgrounds.end())
            *it = QImage();
        if (auto it = m_boxes.find(w); it != m_boxes.end())
            *it = BoxRepaints();
    }
}

// True means the box has been painted and the event stops here; false lets the box paint itself as
// usual.
bool PaintCache::paintBox(QLineEdit* box, QEvent* event) {
    // A cursor, a selection or a placeholder shows things the key does not hold.
    if (box->hasFocus() || box->hasSelectedText() ||
        (box->text().isEmpty() && !box->placeholderText().isEmpty()))
        return false;
    // Only a repaint of the whole box is kept or drawn from what was kept.
    const QRegion& region = static_cast<QPaintEvent*>(event)->region();
    if (region.rectCount() != 1 || region.boundingRect() != box->rect())
        return false;
    // What the style and the box read to paint an unfocused box.
    const bool enabled = box->isEnabled();
    const QPalette::ColorGroup group =
        !enabled ? QPalette::Disabled
                 : (box->isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    const QPalette& pal = box->palette();
    // The state packs enabled in bit 0, the colour group in bits 1-2 and hover in bit 3: an
    // enabled box in an inactive window, not hovered, gives 1 | 2 << 1 = 5. The cursor counts even
    // unfocused, since it decides how far a long text is scrolled.
    const BoxKey key{box->displayText(),
                     int(enabled) | int(group) << 1 | int(box->underMouse()) << 3,
                     pal.color(group, QPalette::Text).rgba(),
                     pal.color(group, QPalette::Base).rgba(),
                     box->size(),
                     box->devicePixelRatioF(),
                     box->cursorPosition(),
                     static_cast<int>(box->alignment())};
    BoxRepaints& r = *m_boxes.find(box);
    for (qsizetype i = 0; i < r.kept.size(); ++i) {
        if (r.kept[i].first == key) {
            // A hit moves to the front, so the repaint removed at the limit is the one unused for
            // longest.
            if (i > 0)
                r.kept.move(i, 0);
            QPainter p(box);
            p.drawImage(0, 0, r.kept.front().second);
            return true;
        }
    }
    // A value that turns red and black is noted in both colours at the first poll, kept at the
    // second and drawn from images at the third. Unused slots hold an invalid size, which no box
    // has.
    const bool again = std::find(r.seen.begin(), r.seen.end(), key) != r.seen.end();
    if (!again) {
        r.seen[r.next] = key;
        r.next = (r.next + 1) % r.seen.size();
        return false;
    }
    // Painted a second time: the box paints itself as ever, and when that
    // is into the window's backing store (not a grab), its pixels there are
    // kept.
    QBackingStore* store = box->window()->backingStore();
    const auto* image = store ? dynamic_cast<const QImage*>(store->paintDevice()) : nullptr;
    bool intoStore = false;
    if (image) {
        // Painting on the box may be redirected, so the engine is asked where it really draws. The
        // block ends this painter before the box opens its own.
        QPainter probe(box);
        intoStore = probe.paintEngine() && probe.paintEngine()->paintDevice() == image;
    }
    // Called directly, not sent, so this filter is not entered again. The pixels must be in the
    // store before they are copied below.
    static_cast<QObject*>(box)->event(event);
    if (!intoStore)
        return true;
    const qreal dpr = image->devicePixelRatio();
    // The box's place in the store, in device pixels: at (20, 10), 100 by 24 and scale 2 it is
    // (40, 20), 200 by 48.
    const QRect at(box->mapTo(box->window(), QPoint()) * dpr, box->size() * dpr);
    // A box reaching beyond the store has no complete pixels there, and another scale would not
    // match the key.
    if (!image->rect().contains(at) || dpr != key.dpr)
        return true;
    QImage kept = image->copy(at);
    kept.setDevicePixelRatio(dpr);
    r.kept.prepend({key, std::move(kept)});
    if (r.kept.size() > kKeptRepaints)
        r.kept.removeLast();
    return true;
}

bool PaintCache::eventFilter(QObject* watched, QEvent* event) {
    auto* w = static_cast<QWidget*>(watched);
    if (auto box = m_boxes.find(w); box != m_boxes.end()) {
        switch (event->type()) {
        case QEvent::Paint:
            return paintBox(static_cast<QLineEdit*>(w), event);
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::Resize:
        // The font, the style and the direction are not in the key, and a moved box has other
        // parent pixels under its corners, so the keys seen go as well as the images.
        case QEvent::Move:
            *box = BoxRepaints();
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::Paint) {
        // A label: the parent's pixels first, then the label paints its text.
        if (auto it = m_backgrounds.find(w); it != m_backgrounds.end()) {
            const qreal dpr = w->devicePixelRatioF();
            // Painted anew when forgotten, resized or shown at another scale; otherwise the kept
            // pixels are drawn as they are.
            if (it->isNull() || it->deviceIndependentSize() != QSizeF(w->size()) ||
                it->devicePixelRatio() != dpr)
                *it = parentPixels(w, dpr);
            // This painter ends with the block, before the label opens its own to draw the text.
            QPainter p(w);
            p.drawImage(0, 0, *it);
        }
    } else if (event->type() == QEvent::Move) {
        // A label the layout moved has other pixels under it.
        if (auto it = m_backgrounds.find(w); it != m_backgrounds.end())
            *it = QImage();
    } else if (m_parents.contains(w) && changesParentPixels(event->type())) {
        forgetChildren(w);
    }
    // The event goes on to the widget, which still has to paint its text or react to the change.
    return false;
}

} // namespace ui
