// SPDX-License-Identifier: GPL-3.0-or-later
#include "paintcache.h"

#include <QApplication>
#include <QBackingStore>
#include <QLineEdit>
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
    if (QBackingStore* store = w->window()->backingStore())
        if (const auto* image = dynamic_cast<const QImage*>(store->paintDevice()))
            return image->format();
    return QImage::Format_RGB32;
}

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
    PanelStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelLineEdit || !widget || option->rect != widget->rect()) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const qreal dpr = painter->device()->devicePixelRatio();
        const Key key{option->rect.size(), option->state,
                      option->palette.brush(QPalette::Base).color().rgba(), dpr};
        Entry& e = m_panels[widget];
        if (e.image.isNull() || !(e.key == key)) {
            e.key = key;
            e.image = PaintCache::parentPixels(const_cast<QWidget*>(widget), dpr);
            QPainter p(&e.image);
            QProxyStyle::drawPrimitive(element, option, &p, widget);
        }
        painter->drawImage(option->rect.topLeft(), e.image);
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
    struct Entry {
        Key key;
        QImage image;
    };
    mutable QHash<const QWidget*, Entry> m_panels;
};

PaintCache::PaintCache(QObject* parent) : QObject(parent), m_style(new PanelStyle) {
    m_style->setParent(this);
}

PaintCache::~PaintCache() = default;

QImage PaintCache::parentPixels(QWidget* w, qreal dpr) {
    QImage image(w->size() * dpr, paintFormat(w));
    image.setDevicePixelRatio(dpr);
    w->parentWidget()->render(&image, QPoint(), QRegion(w->geometry()),
                              QWidget::DrawWindowBackground);
    return image;
}

void PaintCache::cachePanel(QLineEdit* box) {
    box->setStyle(m_style);
    box->setAttribute(Qt::WA_OpaquePaintEvent);
    watch(box);
}

void PaintCache::cacheBackground(QWidget* label) {
    label->setAttribute(Qt::WA_OpaquePaintEvent);
    label->installEventFilter(this);
    m_backgrounds.insert(label, QImage());
    watch(label);
}

void PaintCache::watch(QWidget* w) {
    connect(w, &QObject::destroyed, this, [this, w] {
        m_style->forget(w);
        m_backgrounds.remove(w);
    });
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
        m_style->forget(w);
        if (auto it = m_backgrounds.find(w); it != m_backgrounds.end())
            *it = QImage();
    }
}

bool PaintCache::eventFilter(QObject* watched, QEvent* event) {
    auto* w = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint) {
        // A label: the parent's pixels first, then the label paints its text.
        if (auto it = m_backgrounds.find(w); it != m_backgrounds.end()) {
            const qreal dpr = w->devicePixelRatioF();
            if (it->isNull() || it->deviceIndependentSize() != QSizeF(w->size()) ||
                it->devicePixelRatio() != dpr)
                *it = parentPixels(w, dpr);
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
    return false;
}

} // namespace ui
