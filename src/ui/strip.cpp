// SPDX-License-Identifier: GPL-3.0-or-later
#include "strip.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace ui {

StripLabel::StripLabel(Qt::TextElideMode elide, int maxWidth, int minWidth, QWidget* parent)
    : QWidget(parent), m_elide(elide), m_maxWidth(maxWidth), m_minWidth(minWidth) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StripLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    const qreal advance = QFontMetricsF(fontMetrics()).horizontalAdvance(text);
    const bool resized = qRound(advance) != qRound(m_advance);
    m_text = text;
    m_advance = advance;
    if (resized)
        updateGeometry();
    elide();
}

void StripLabel::elide() {
    // A text that fits is shown whole, as elidedText() would give it back;
    // the counters change every publish and nearly always fit.
    const QString shown =
        m_advance <= width() ? m_text : fontMetrics().elidedText(m_text, m_elide, width());
    if (shown == m_shown)
        return;
    m_shown = shown;
    setToolTip(shown == m_text ? QString() : m_text);
    update();
}

void StripLabel::resizeEvent(QResizeEvent*) {
    elide();
}

void StripLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    m_advance = QFontMetricsF(fontMetrics()).horizontalAdvance(m_text);
    updateGeometry();
    elide();
}

QSize StripLabel::sizeHint() const {
    return {std::min(qRound(m_advance) + 2, m_maxWidth), fontMetrics().height()};
}

QSize StripLabel::minimumSizeHint() const {
    return {std::min(sizeHint().width(), m_minWidth), fontMetrics().height()};
}

void StripLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_shown);
}

Strip::Strip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("strip"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(8, 0, 4, 0);
    m_layout->setSpacing(12);
    using commands::StripItem;
    struct Item {
        StripItem item;
        const char* name;
        const char* tip;
        Qt::TextElideMode elide;
        int maxWidth;
        int minWidth;
        int stretch;
    };
    const Item items[] = {
        {StripItem::Counters, "stripCounters",
         QT_TR_NOOP("通信统计：正常应答与各类故障的次数，往返时间中位数/95%"), Qt::ElideRight,
         10000, 360, 1},
        {StripItem::Verdict, "stripVerdict", QT_TR_NOOP("最近一次通信的判定"), Qt::ElideRight, 120,
         120, 0},
        {StripItem::Port, "stripPort", QT_TR_NOOP("串口状态"), Qt::ElideRight, 220, 130, 0},
        {StripItem::Recording, "stripRecording", QT_TR_NOOP("数据记录：文件与行数"),
         Qt::ElideMiddle, 260, 90, 0},
        {StripItem::Mqtt, "stripMqtt", QT_TR_NOOP("MQTT 代理的连接状态与排队的读数"),
         Qt::ElideRight, 220, 90, 0},
        {StripItem::Address, "stripAddress", QT_TR_NOOP("地址修改的验证结果"), Qt::ElideRight, 260,
         110, 0},
    };
    for (const Item& i : items) {
        auto* l = new StripLabel(i.elide, i.maxWidth, i.minWidth, this);
        l->setObjectName(QString::fromLatin1(i.name));
        l->setAccessibleName(tr(i.tip));
        l->setVisible(false);
        m_layout->addWidget(l, i.stretch);
        m_labels[static_cast<std::size_t>(i.item)] = l;
    }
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

void Strip::show(commands::StripItem item, const QString& text, commands::StripTone tone) {
    StripLabel* l = label(item);
    const QColor c = colour(tone);
    if (l->palette().color(QPalette::WindowText) != c) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, c);
        l->setPalette(pal);
    }
    l->setText(text);
    l->setVisible(!text.isEmpty());
}

QToolButton* Strip::addButton(const QString& text, const QString& tooltip,
                              const QKeySequence& shortcut, std::function<void()> slot) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setAutoRaise(true);
    b->setAccessibleName(text);
    b->setShortcut(shortcut);
    b->setToolTip(
        QStringLiteral("%1 (%2)").arg(tooltip, shortcut.toString(QKeySequence::NativeText)));
    b->setFocusPolicy(Qt::TabFocus);
    connect(b, &QToolButton::clicked, this, std::move(slot));
    // The lists of choices stay at the far end.
    m_layout->insertWidget(m_layout->count() - m_choices, b);
    return b;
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
