// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout.h"

#include "branding.h"
#include "core/channels.h"
#include "fonts.h"
#include "lamps.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ui::layout {

namespace {

using enum Kind;
using enum Face;

const QColor kLightGrey(224, 224, 224);

// The slanted line between the two counters, drawn from its first point to
// its second inside its own bounding box.
class LineWidget : public QWidget {
public:
    // The + 1 keeps both end points inside the box. Line1 runs from pixel (144, 16) to (136, 32):
    // its box is 9 x 17 at (136, 16), and the points become (8, 0) and (0, 16) within it.
    LineWidget(QWidget* parent, QPoint from, QPoint to) : QWidget(parent) {
        const QRect box(std::min(from.x(), to.x()), std::min(from.y(), to.y()),
                        std::abs(from.x() - to.x()) + 1, std::abs(from.y() - to.y()) + 1);
        setGeometry(box);
        m_from = from - box.topLeft();
        m_to = to - box.topLeft();
        // The box is larger than the line, so clicks in it must reach the widgets beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(m_from, m_to);
    }

private:
    QPoint m_from, m_to;
};

QLabel* lamp(QWidget* parent, Lamp which) {
    auto* img = new QLabel(parent);
    img->setPixmap(QPixmap::fromImage(lampImage(which)));
    // The picture stretches to the geometry build sets later: the red lamp, 225 twips wide, is
    // squeezed to 15 pixels.
    img->setScaledContents(true);
    return img;
}

// Makes the bare widget for a table entry; name, place, font and hiding are left to build, which
// uses the result unchecked. A new Kind therefore needs its case here.
QWidget* make(const Control& c, const QString& text, QWidget* parent,
              const std::function<QComboBox*(QWidget*)>& makeList) {
    const bool centred = c.flags & Centred;
    switch (c.kind) {
    case Frame:
        return new QGroupBox(text, parent);
    case Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle((c.flags & Boxed) ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        if (c.flags & Boxed)
            panel->setAutoFillBackground(true);
        return panel;
    }
    case Label:
    case RedLabel: {
        auto* label = new QLabel(text, parent);
        if (c.kind == RedLabel) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, Qt::red);
            label->setPalette(pal);
        }
        if (centred)
            label->setAlignment(Qt::AlignCenter);
        if (c.flags & WordWrap)
            label->setWordWrap(true);
        if (c.flags & Translucent)
            label->setAttribute(Qt::WA_TranslucentBackground);
        return label;
    }
    case TextBox: {
        auto* box = new QLineEdit(text, parent);
        if (centred)
            box->setAlignment(Qt::AlignCenter);
        return box;
    }
    case Button: {
        auto* button = new QPushButton(text, parent);
        button->setEnabled(!(c.flags & Disabled));
        // In a dialog, an auto-default button could be pressed by Enter typed in a text box.
        button->setAutoDefault(false);
        return button;
    }
    case List: {
        QComboBox* list = makeList(parent);
        if (c.items == ListItems::Ports)
            for (int n = 1; n <= core::kPortCount; ++n)
                list->addItem(QStringLiteral("COM%1").arg(n));
        else if (c.items == ListItems::Rates)
            for (int rate : core::kLineRates)
                list->addItem(QString::number(rate));
        // Adding the first entry selects it, so the selection is cleared before the table's text
        // goes in; the other order would wipe the text. "COM4" is then only edit text with index
        // -1: read the text, not the index.
        list->setCurrentIndex(-1);
        list->setEditText(text);
        return list;
    }
    case GreenLamp:
        return lamp(parent, Lamp::Green);
    case YellowLamp:
        return lamp(parent, Lamp::Yellow);
    case RedLamp:
        return lamp(parent, Lamp::Red);
    case Line:
        return new LineWidget(parent, QPoint(px(c.left), px(c.top)),
                              QPoint(px(c.width), px(c.height)));
    case Dump: {
        auto* dump = new QPlainTextEdit(parent);
        dump->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return dump;
    }
    }
    return nullptr;
}

QFont faceFont(Face face) {
    switch (face) {
    case Unit:
        return unitFont();
    case Value:
        return valueFont();
    case BigButton:
        return bigButtonFont();
    case Window:
        break;
    }
    return defaultFont();
}

} // namespace

// The view points into a constant table, so it stays valid for the whole run.
std::span<const Control> controls() {
    return kControls;
}

void prepareWindow(QWidget* window, int belowHeight) {
    window->setWindowTitle(
        QCoreApplication::translate("ui::FrmMain", "TX8812光照度风速及温湿茺传感器工具软件") +
        u'-' + QString::fromUtf8(branding::kCaptionTail));
    // The fixed area is 834 x 653 pixels; belowHeight is already in pixels and must not pass
    // through px.
    window->resize(px(kWidthTwips), px(kHeightTwips) + belowHeight);
    // Child widgets inherit this font, which is why build sets fonts only for the other faces.
    window->setFont(defaultFont());
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, kLightGrey);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

// Walks the table once, in order, as both parent lookup and stacking depend on it. The widgets
// belong to their Qt parents; the returned hash only points to them and must not be used after the
// window is gone.
QHash<QString, QWidget*> build(QWidget* window,
                               const std::function<QComboBox*(QWidget* parent)>& makeList) {
    QHash<QString, QWidget*> made;
    made.reserve(static_cast<qsizetype>(std::size(kControls)));
    for (const Control& c : kControls) {
        QWidget* parent = c.parent ? made.value(QString::fromLatin1(c.parent)) : window;
        // Every parent is made before its children (parentsComeFirst).
        const QString text =
            c.text ? QCoreApplication::translate("ui::FrmMain", c.text) : c.plainText.toString();
        QWidget* w = make(c, text, parent, makeList);
        w->setObjectName(QString::fromLatin1(c.name));
        // A line has placed itself, and its width and height hold its second end point: Line1
        // would become a box of 136 x 32 pixels here.
        if (c.kind != Line)
            w->setGeometry(px(c.left), px(c.top), px(c.width), px(c.height));
        if (c.face != Window)
            w->setFont(faceFont(c.face));
        // Hiding a panel explicitly keeps it and its children hidden when the window is shown,
        // until the panel itself is shown.
        if (c.flags & Hidden)
            w->setVisible(false);
        made.insert(w->objectName(), w);
    }
    return made;
}

} // namespace ui::layout
