// SPDX-License-Identifier: GPL-3.0-or-later
// The anchor of lightness.sh: the main window rebuilt from Qt's plain widgets
// out of the window's own layout table (src/ui/layout.*) — the same kinds of
// widget, places, texts and fonts, the strip's room left empty — with no
// logic behind it. A timer stands in for the poll:
//
//   fair_window [--values-only | --red-black] [--interval MS=50]
//
// (--interval 0: no ticks, the window as it starts); every tick sets the
// four values and the receive dump of a reply, as a poll does; --values-only
// sets the values alone; --red-black paints the first three value boxes red
// at the tick (the query, through a palette change as the window does) and
// sets the values and the dump and paints the boxes black a reply's line
// time later (the 8-byte request and the 13-byte reply at 9600 baud). The
// values change at every tick. Counts its ticks on stderr, one line "tick N"
// every 100 ticks.
#include "core/hextext.h"
#include "ui/layout.h"
#include "ui/strip.h"

#include <array>
#include <cstdio>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// The frames of one poll on the line: 21 bytes of 10 bits at 9600 baud.
constexpr int kReplyAfterMs = (8 + 13) * 10 * 1000 / 9600;

void setColour(QLineEdit* box, const QColor& colour) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, colour);
    box->setPalette(pal);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool valuesOnly = args.contains(QStringLiteral("--values-only"));
    const bool redBlack = args.contains(QStringLiteral("--red-black"));
    const qsizetype at = args.indexOf(QStringLiteral("--interval"));
    const int interval = at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : 50;

    QWidget window;
    ui::layout::prepareWindow(&window, ui::Strip::kHeight);
    const QHash<QString, QWidget*> made = ui::layout::build(&window, [](QWidget* parent) {
        auto* list = new QComboBox(parent);
        list->setEditable(true);
        return list;
    });
    std::array<QLineEdit*, 4> values{};
    for (int k = 0; k < 4; ++k)
        values[k] = qobject_cast<QLineEdit*>(made.value(QStringLiteral("txtValue(%1)").arg(k)));
    auto* dump = qobject_cast<QPlainTextEdit*>(made.value(QStringLiteral("txtState")));
    made.value(QStringLiteral("PictureShow"))->show();
    window.show();

    long ticks = 0;
    // The reply: four values, new at every tick, and the dump of its bytes.
    auto reply = [&] {
        const long n = ticks;
        values[0]->setText(QString::number(1200 + n % 50));
        values[1]->setText(QString::number(21.5 + (n % 9) / 10.0, 'f', 1));
        values[2]->setText(QString::number(55.0 + (n % 7) / 10.0, 'f', 1));
        values[3]->setText(QString::number(3.5 + (n % 5) / 10.0, 'f', 1));
        if (redBlack)
            for (int k = 0; k < 3; ++k)
                setColour(values[k], Qt::black);
        if (!valuesOnly) {
            const QByteArray bytes =
                QByteArray::fromHex("010308") +
                QByteArray::number(static_cast<qlonglong>(n)).leftJustified(8, '0') +
                QByteArray::fromHex("2C4C");
            dump->setPlainText(core::receiveDump(bytes));
        }
    };
    QTimer replyTimer;
    replyTimer.setSingleShot(true);
    replyTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&replyTimer, &QTimer::timeout, reply);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks % 100 == 0)
            std::fprintf(stderr, "tick %ld\n", ticks);
        if (redBlack) {
            for (int k = 0; k < 3; ++k)
                setColour(values[k], Qt::red);
            replyTimer.start(kReplyAfterMs);
        } else {
            reply();
        }
    });
    if (interval > 0)
        tick.start(interval);
    return QApplication::exec();
}
