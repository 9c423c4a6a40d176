// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows after queries, painted piece by piece as fields
// change, is what a full repaint of the window draws: the partial repaints of
// the value boxes, the lamp, the counters and the dumps leave no stale or
// twice-blended pixels behind. Values that stay are repainted from kept
// pixels that are those the boxes painted. The receive dump, edited in
// place, reads, paints and takes the focus as a text set afresh. A box whose
// panel comes from the cache paints as the style paints it.
#include "control.h"
#include "livewindow.h"
#include "ui/paintcache.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {
constexpr int kReplyTimeoutMs = 5000;

// The window as the screen holds it: its backing store, painted in pieces.
QImage onScreen(QWidget* w) {
    return w->windowHandle()
        ->screen()
        ->grabWindow(w->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The window painted afresh, every widget from its background up.
QImage fullRepaint(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ, for the message.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}
} // namespace

class TestPaint : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveWindow> m_live;

private slots:
    void init() { m_live = std::make_unique<LiveWindow>(); }
    void cleanup() { m_live.reset(); }

    void piecewiseEqualsFullRepaint_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("values");
        // Black values, green lamp, the receive dump filled, counters moving.
        QTest::newRow("answered") << kPinnedSensor << true << kPinnedValues;
        // Red values, yellow lamp, the receive dump empty.
        QTest::newRow("unanswered") << (kPinnedSensor + QStringList{"--drop-every", "1"}) << false
                                    << QStringList{"0", "0", "0", "0"};
    }
    void piecewiseEqualsFullRepaint() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, answered);
        QFETCH(QStringList, values);
        QString why;
        QVERIFY2(m_live->start(simArgs, &why), qPrintable(why));
        ui::FrmMain* w = m_live->w.get();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        for (int i = 0; i < 12; ++i) {
            const int events = control<QLabel>(*w, "lblErrCounter")->text().toInt();
            control<QPushButton>(*w, "comDoOnce")->click();
            QCoreApplication::processEvents(); // the red values and the lamp painted
            if (answered) {
                QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*w, "lblErrCounter")->text().toInt(),
                                          events + 1, kReplyTimeoutMs);
            }
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_live->values(), values);
        QCOMPARE(w->frontImage(),
                 answered ? control<QLabel>(*w, "imgConnected") : control<QLabel>(*w, "ImgYellow"));
        QCOMPARE(ui::FrmMain::textColor(control<QLineEdit>(*w, "txtValue", 0)),
                 answered ? QColor(Qt::black) : QColor(Qt::red));
        QTRY_VERIFY2(
            onScreen(w) == fullRepaint(w),
            qPrintable(
                QStringLiteral("%1 pixels differ").arg(differing(onScreen(w), fullRepaint(w)))));
    }

    // The cache keeps a panel as its edges and the colour inside them, or
    // whole when the inside is not one colour: either way the box shows what
    // the style paints, over a tinted group box whose corners show through.
    void cachedPanelPaintsAsTheStyle_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QBrush>("base");
        QTest::addColumn<bool>("enabled");
        QLinearGradient shaded(0, 0, 60, 21);
        shaded.setColorAt(0, Qt::white);
        shaded.setColorAt(1, Qt::gray);
        QTest::newRow("value box") << QSize(137, 33) << QBrush(Qt::white) << true;
        QTest::newRow("tinted base") << QSize(60, 21) << QBrush(QColor(255, 255, 192)) << true;
        QTest::newRow("disabled") << QSize(60, 21) << QBrush(Qt::white) << false;
        QTest::newRow("small") << QSize(5, 5) << QBrush(Qt::white) << true;
        QTest::newRow("shaded base, kept whole") << QSize(60, 21) << QBrush(shaded) << true;
    }
    void cachedPanelPaintsAsTheStyle() {
        QFETCH(QSize, size);
        QFETCH(QBrush, base);
        QFETCH(bool, enabled);
        // The same box twice, side by side in one window: the left one cached.
        QWidget window;
        window.resize(2 * size.width() + 40, size.height() + 40);
        QPalette tint = window.palette();
        tint.setColor(QPalette::Window, QColor(200, 220, 240));
        std::array<QLineEdit*, 2> boxes{};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            auto* group = new QGroupBox(&window);
            group->setPalette(tint);
            group->setAutoFillBackground(true);
            group->setGeometry(int(i) * (size.width() + 20), 0, size.width() + 20,
                               size.height() + 40);
            boxes[i] = new QLineEdit(group);
            boxes[i]->setGeometry(10, 30, size.width(), size.height());
            QPalette pal = boxes[i]->palette();
            pal.setBrush(QPalette::Base, base);
            boxes[i]->setPalette(pal);
            boxes[i]->setText(QStringLiteral("12.5"));
            boxes[i]->setEnabled(enabled);
            boxes[i]->setFocusPolicy(Qt::NoFocus);
        }
        ui::PaintCache cache;
        cache.cachePanel(boxes[0]);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto shown = [&](QLineEdit* box) {
            return onScreen(&window).copy(QRect(box->mapTo(&window, QPoint()), box->size()));
        };
        QTRY_VERIFY2(shown(boxes[0]) == shown(boxes[1]),
                     qPrintable(QStringLiteral("%1 pixels differ")
                                    .arg(differing(shown(boxes[0]), shown(boxes[1])))));
        // Painted again from what was kept.
        boxes[0]->setText(QStringLiteral("13.0"));
        boxes[1]->setText(QStringLiteral("13.0"));
        QTRY_VERIFY2(shown(boxes[0]) == shown(boxes[1]),
                     qPrintable(QStringLiteral("%1 pixels differ")
                                    .arg(differing(shown(boxes[0]), shown(boxes[1])))));
    }

    // Steady values, red after each query and black after each reply: the
    // boxes keep those two repaints and draw them again, pixel for pixel as
    // they painted them the first time.
    void steadyValuesRepaintAsFirstPainted() {
        QString why;
        QVERIFY2(m_live->start(kPinnedSensor, &why), qPrintable(why));
        ui::FrmMain* w = m_live->w.get();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const auto* cache = w->findChild<ui::PaintCache*>();
        QVERIFY(cache);
        const QRect values(control<QFrame>(*w, "PictureShow")->mapTo(w, QPoint()),
                           control<QFrame>(*w, "PictureShow")->size());
        QImage firstRed, firstBlack;
        int redSeen = 0;
        for (int i = 0; i < 8; ++i) {
            const int events = control<QLabel>(*w, "lblErrCounter")->text().toInt();
            control<QPushButton>(*w, "comDoOnce")->click();
            QCoreApplication::processEvents(); // the red values painted
            const QImage red = onScreen(w).copy(values);
            // The first query's are the boxes' zeros; and a reply may have
            // come in the meantime.
            if (i > 0 &&
                ui::FrmMain::textColor(control<QLineEdit>(*w, "txtValue", 0)) == QColor(Qt::red)) {
                if (firstRed.isNull())
                    firstRed = red;
                else
                    QCOMPARE(red, firstRed);
                ++redSeen;
            }
            QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(*w, "lblErrCounter")->text().toInt(),
                                      events + 1, kReplyTimeoutMs);
            QCoreApplication::processEvents();
            const QImage black = onScreen(w).copy(values);
            if (firstBlack.isNull())
                firstBlack = black;
            else
                QCOMPARE(black, firstBlack);
        }
        QVERIFY(redSeen >= 4);
        QCOMPARE(m_live->values(), kPinnedValues);
        // The boxes that turn red at the query keep both states; the last
        // stays black and has nothing to repaint.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(cache->keptRepaints(control<QLineEdit>(*w, "txtValue", k)), 2);
    }

    // The dump's texts one after the other, the last as it stays.
    void dumpShowsAsATextSetAfresh_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("reply") << QStringList{"01 03 08 12 34 FB E6 17 70 00 02 F9 32"};
        QTest::newRow("reply after reply")
            << QStringList{"01 03 08 12 34 FB E6 17 70 00 02 F9 32", "01 83 02 C0 F1"};
        QTest::newRow("emptied") << QStringList{"01 03 08 12 34", ""};
        QTest::newRow("lines after lines") << QStringList{"01 03\n08 12\n34\n17", "01 03\n08"};
    }
    void dumpShowsAsATextSetAfresh() {
        QFETCH(QStringList, texts);
        QString why;
        QVERIFY2(m_live->start(kPinnedSensor, &why), qPrintable(why));
        ui::FrmMain* w = m_live->w.get();
        QPlainTextEdit* dump = control<QPlainTextEdit>(*w, "txtState");
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        control<QLineEdit>(*w, "txtValue", 0)->setFocus();
        for (const QString& text : texts)
            w->setText(commands::Field::txtState, text);
        const QString shown = dump->toPlainText();
        const int blocks = dump->blockCount();
        const QImage inPlace = dump->grab().toImage();

        // Focused, the caret is at the start with nothing selected, and stays
        // there while new texts come.
        dump->setFocus();
        QTRY_VERIFY(dump->hasFocus());
        QCOMPARE(dump->textCursor().position(), 0);
        QVERIFY(!dump->textCursor().hasSelection());
        w->setText(commands::Field::txtState, "01 03 08");
        QCOMPARE(dump->textCursor().position(), 0);
        w->setText(commands::Field::txtState, texts.back());
        control<QLineEdit>(*w, "txtValue", 0)->setFocus();
        QTRY_VERIFY(!dump->hasFocus());

        dump->setPlainText(texts.back());
        QCOMPARE(shown, dump->toPlainText());
        QCOMPARE(blocks, dump->blockCount());
        QCOMPARE(inPlace, dump->grab().toImage());
    }
};

QTEST_MAIN(TestPaint)
#include "tst_paint.moc"
