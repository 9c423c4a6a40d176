// SPDX-License-Identifier: GPL-3.0-or-later
#include "strip.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

StripLabel::StripLabel(Fit fit, int maxWidth, int minWidth, QWidget* parent)
    : QWidget(parent), m_fit(fit), m_maxWidth(maxWidth), m_minWidth(minWidth) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StripLabel::setText(const QString& text, const QString& compact) {
    if (text == m_text && compact == m_compact)
        return;
    if (text != m_text) {
        // The full text is told whole wherever the label shows less of it.
        setToolTip(text);
        setAccessibleName(text);
    }
    m_text = text;
    m_compact = compact;
    measure();
}

void StripLabel::measure() {
    const qreal advance = QFontMetricsF(fontMetrics()).horizontalAdvance(shown());
    const bool resized = qRound(advance) != qRound(m_advance);
    m_advance = advance;
    if (resized)
        updateGeometry();
    elide();
}

void StripLabel::elide() {
    // A text that fits is shown whole, as elidedText() would give it back;
    // the counters change every publish and nearly always fit.
    const QString whole = shown();
    const QString fitting = m_advance <= width() || m_fit == Fit::Whole
                                ? whole
                                : fontMetrics().elidedText(whole, Qt::ElideRight, width());
    if (fitting == m_shown)
        return;
    m_shown = fitting;
    update();
}

void StripLabel::resizeEvent(QResizeEvent*) {
    elide();
}

void StripLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measure();
}

QSize StripLabel::sizeHint() const {
    const int width = qRound(m_advance) + 2;
    return {m_fit == Fit::Elide ? std::min(width, m_maxWidth) : width, fontMetrics().height()};
}

QSize StripLabel::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {m_fit == Fit::Elide ? std::min(hint.width(), m_minWidth) : hint.width(), hint.height()};
}

void StripLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_shown);
}

Strip::Strip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("strip"));
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(8, 3, 4, 0);
    lines->setSpacing(2);
    m_items = new QHBoxLayout;
    m_items->setSpacing(12);
    m_layout = new QHBoxLayout;
    // Flat buttons have room of their own around their texts.
    m_layout->setSpacing(4);
    // The items of the buttons' line keep the first line's distance.
    auto* compact = new QHBoxLayout;
    compact->setSpacing(12);
    m_layout->addLayout(compact);
    lines->addLayout(m_items);
    lines->addLayout(m_layout);
    using commands::StripItem;
    using Fit = StripLabel::Fit;
    struct Item {
        StripItem item;
        const char* name;
        const char* description;
        Fit fit;
        QHBoxLayout* line;
    };
    // The exchanges and the port on the first line; the recording, MQTT and
    // the address check, compact, on the second before the buttons.
    const Item items[] = {
        {StripItem::Counters, "stripCounters",
         QT_TR_NOOP("通信统计：正常应答与各类故障的次数，往返时间中位数/95%"), Fit::Whole, m_items},
        {StripItem::Verdict, "stripVerdict", QT_TR_NOOP("最近一次通信的判定"), Fit::Elide, m_items},
        {StripItem::Port, "stripPort", QT_TR_NOOP("串口状态"), Fit::Whole, m_items},
        {StripItem::Recording, "stripRecording", QT_TR_NOOP("数据记录：文件与行数"), Fit::Whole,
         compact},
        {StripItem::Mqtt, "stripMqtt", QT_TR_NOOP("MQTT 代理的连接状态与排队的读数"), Fit::Whole,
         compact},
        {StripItem::Address, "stripAddress", QT_TR_NOOP("地址修改的验证结果"), Fit::Whole, compact},
    };
    for (const Item& i : items) {
        // The verdict gives way to the port's reason down to its first characters.
        auto* l = new StripLabel(i.fit, 240, 30, this);
        l->setObjectName(QString::fromLatin1(i.name));
        l->setAccessibleDescription(tr(i.description));
        l->setVisible(false);
        i.line->addWidget(l);
        m_labels[static_cast<std::size_t>(i.item)] = l;
    }
    m_items->addStretch(1);
    // The buttons and lists sit at the right end of their line.
    m_layout->addStretch(1);
}

void Strip::paintEvent(QPaintEvent*) {
    // A rule above the strip parts it from the window's fixed area.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
}

QColor Strip::colour(commands::StripTone tone) {
    switch (tone) {
    case commands::StripTone::Good:
        return QColor(0, 128, 0);
    case commands::StripTone::Fault:
        return QColor(Qt::red);
    case commands::StripTone::Normal:
        break;
    }
    return QColor(Qt::black);
}

void Strip::show(commands::StripItem item, const QString& text, commands::StripTone tone,
                 const QString& compact) {
    StripLabel* l = label(item);
    const QColor c = colour(tone);
    if (l->palette().color(QPalette::WindowText) != c) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, c);
        l->setPalette(pal);
    }
    l->setText(text, compact);
    l->setVisible(!text.isEmpty());
}

QToolButton* Strip::addButton(const QString& text, const QString& tooltip,
                              const QKeySequence& shortcut, std::function<void()> slot,
                              Place place) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setAutoRaise(true);
    b->setAccessibleName(text);
    b->setShortcut(shortcut);
    if (m_shortcuts.isEmpty())
        qApp->installEventFilter(this);
    m_shortcuts << shortcut;
    b->setToolTip(
        QStringLiteral("%1 (%2)").arg(tooltip, shortcut.toString(QKeySequence::NativeText)));
    b->setFocusPolicy(Qt::TabFocus);
    connect(b, &QToolButton::clicked, this, std::move(slot));
    if (place == Place::AfterPort) {
        m_items->insertWidget(m_items->indexOf(label(commands::StripItem::Port)) + 1, b);
        return b;
    }
    // The lists of choices stay at the far end.
    m_layout->insertWidget(m_layout->count() - m_choices, b);
    return b;
}

bool Strip::eventFilter(QObject* watched, QEvent* event) {
    // A focused text field claims the keys it edits with (under X11's
    // bindings Ctrl+U deletes the line) before any shortcut is looked at; the
    // strip's own keys are left to their buttons in this window, every other
    // key to the field.
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window())
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    if (!m_shortcuts.contains(pressed))
        return false;
    event->ignore();
    return true;
}

QComboBox* Strip::addChoice(const QStringList& items, const QString& tooltip) {
    auto* box = new QComboBox(this);
    box->addItems(items);
    box->setFrame(false);
    box->setToolTip(tooltip);
    box->setAccessibleName(tooltip);
    box->setFocusPolicy(Qt::TabFocus);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_layout->addWidget(box);
    ++m_choices;
    return box;
}

} // namespace ui
