// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows after queries, painted piece by piece as fields
// change, is what a full repaint of the window draws: the partial repaints of
// the value boxes, the lamp, the counters and the dumps leave no stale or
// twice-blended pixels behind. Values that stay are repainted from kept
// pixels that are those the boxes painted. The receive dump, edited in
// place, reads, paints and takes the focus as a text set afresh.
#include "control.h"
#include "livewindow.h"
#include "ui/paintcache.h"

#include <QApplication>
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
