// SPDX-License-Identifier: GPL-3.0-or-later
// The value panel as the channel table gives it, whatever channels the table
// holds: a row per channel with the channel's caption and unit at its row's
// places, nothing more in the panel; the register count's default and the
// query's red boxes follow the table too.
#include "control.h"
#include "core/channels.h"
#include "ui/layout.h"
#include "windowfixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QRect pixels(const ui::layout::Box& b) {
    using ui::layout::px;
    return QRect(px(b.left), px(b.top), px(b.width), px(b.height));
}

} // namespace

class TestValuePanel : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->startWith(1, 9600);
        QVERIFY(f->comm.portOpen());
    }
    void cleanup() { f.reset(); }

    void rows_data() {
        QTest::addColumn<int>("channel");
        for (std::size_t k = 0; k < core::kChannels.size(); ++k)
            QTest::newRow(core::kChannels[k].key) << int(k);
    }
    // Row k shows channel k: its caption and its unit around txtValue(k),
    // each where the row's place says, in the panel.
    void rows() {
        QFETCH(int, channel);
        const core::Channel& c = core::kChannels[std::size_t(channel)];
        const ui::layout::ValueRow& row = ui::layout::kValueRows[channel];
        const QWidget* panel = control<QWidget>(*f->w, "PictureShow");

        auto* caption = control<QLabel>(*f->w, row.captionName);
        QCOMPARE(caption->parentWidget(), panel);
        QCOMPARE(caption->text(), QCoreApplication::translate("ui::FrmMain", c.caption));
        QCOMPARE(caption->geometry(), pixels(row.caption));

        auto* box = control<QLineEdit>(*f->w, "txtValue", channel);
        QCOMPARE(box->parentWidget(), panel);
        QCOMPARE(box->objectName(), QString::fromLatin1(row.valueName));
        QCOMPARE(box->geometry(), pixels(row.value));
        QCOMPARE(box->text(), QString("0"));
        QCOMPARE(box->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

        auto* unit = control<QLabel>(*f->w, row.unitName);
        QCOMPARE(unit->parentWidget(), panel);
        QCOMPARE(unit->text(), c.unit.toString());
        QCOMPARE(unit->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(unit->geometry(), pixels(row.unit));
        // The caption and the unit share the face; the value's is larger.
        QCOMPARE(unit->font(), caption->font());
        QVERIFY(box->font().pointSizeF() > unit->font().pointSizeF());
    }

    // The panel holds the rows and nothing else: three controls a channel,
    // a value box for each and none beyond the last channel.
    void nothingBeyondTheTable() {
        const QWidget* panel = control<QWidget>(*f->w, "PictureShow");
        const QList<QWidget*> children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(children.size(), 3 * core::kValueBoxes);
        QCOMPARE(controls<QLineEdit>(*f->w, "txtValue").size(), core::kValueBoxes);
    }

    // The register count starts at every channel, so that the first query
    // reads them all from register 0.
    void firstQueryReadsEveryChannel() {
        QCOMPARE(control<QLineEdit>(*f->w, "txtDataLength")->text(),
                 QString::number(core::kValueBoxes));
        f->comm.written.clear();
        control<QPushButton>(*f->w, "comDoOnce")->click();
        QCOMPARE(f->comm.written.size(), 1);
        const QByteArray frame = f->comm.written.front();
        QCOMPARE(frame.first(6).toHex(' '),
                 (QByteArray("\x01\x03\x00\x00\x00", 5) + char(core::kValueBoxes)).toHex(' '));
    }

    // A query paints red the boxes of the channels that wait for their
    // answer and leaves the others as they were.
    void queryPaintsTheWaitingBoxesRed() {
        for (QLineEdit* box : controls<QLineEdit>(*f->w, "txtValue"))
            ui::FrmMain::setTextColor(box, Qt::blue);
        control<QPushButton>(*f->w, "comDoOnce")->click();
        int red = 0;
        for (std::size_t k = 0; k < core::kChannels.size(); ++k) {
            const QColor colour =
                ui::FrmMain::textColor(control<QLineEdit>(*f->w, "txtValue", int(k)));
            QCOMPARE(colour,
                     core::kChannels[k].redUntilAnswered ? QColor(Qt::red) : QColor(Qt::blue));
            red += colour == QColor(Qt::red);
        }
        // The table has both kinds: the wind box keeps its colour.
        QVERIFY(red > 0 && red < core::kValueBoxes);
    }
};

QTEST_MAIN(TestValuePanel)
#include "tst_valuepanel.moc"
