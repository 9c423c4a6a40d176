// The window's arrangement: every control's place and size (given in twips,
// 15 to a pixel), captions, colours, fonts and the status lamps.
#include "control.h"
#include "ui/fonts.h"
#include "ui/lamps.h"
#include "ui/strip.h"
#include "windowfixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

namespace {
// Twips become pixels by integer division, so a value that is no multiple of 15 would lose its
// fraction. Frame5's 6360, 120, 5835, 900 gives QRect(424, 8, 389, 60).
QRect twips(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}
} // namespace

// Each test function, and each row of a data-driven one, gets its own WindowFixture: init builds
// it and cleanup destroys it, so a resize or a click in one test cannot reach the next. The slots
// ending in _data fill the table that the slot of the same name reads through QFETCH, matched by
// column name and type. Controls are looked up by object name, with an array's index in
// parentheses, as in "Label8(0)".
class TestLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    // Searches all levels below the window, so a control inside a frame is found without naming
    // the frame. The result is null when no child has both the name and the type T; with the
    // default T, any kind of widget matches.
    template <typename T = QWidget> T* find(const QString& name) {
        return f->w->findChild<T*>(name);
    }

private slots:
    // QtTest calls this before each data row too, so the geometry table builds one window per row.
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    void geometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("rect");
        struct Row {
            const char *name, *parent;
            int l, t, w, h;
        };
        // Left and top count from the parent named in the row, not from the window. txtStationID's
        // 840, 360, 495, 270 means QRect(56, 24, 33, 18) inside Frame10.
        const Row rows[] = {
            {"Frame10", "frmMain", 120, 120, 6015, 735},
            {"Frame2", "frmMain", 120, 1080, 6135, 4935},
            {"Frame11", "frmMain", 120, 6360, 12135, 1215},
            {"Frame1", "frmMain", 120, 7680, 12135, 1695},
            {"Frame5", "frmMain", 6360, 120, 5835, 900},
            {"Frame6", "frmMain", 6360, 1080, 5895, 615},
            {"Frame7", "frmMain", 6360, 1800, 5895, 2895},
            {"Frame12", "frmMain", 6360, 4800, 5895, 1455},
            {"Label4", "frmMain", 120, 9480, 12375, 255},
            {"Label8(0)", "Frame10", 120, 360, 855, 255},
            {"txtStationID", "Frame10", 840, 360, 495, 270},
            {"Label8(3)", "Frame10", 1560, 360, 855, 255},
            {"txtFunID", "Frame10", 2280, 360, 495, 270},
            {"Label8(1)", "Frame10", 2880, 360, 855, 255},
            {"txtStartID", "Frame10", 3600, 360, 495, 270},
            {"Label8(2)", "Frame10", 4320, 360, 735, 255},
            {"txtDataLength", "Frame10", 5040, 360, 495, 270},
            {"PictureShow", "Frame2", 0, 360, 6015, 4335},
            {"lblDanWei(2)", "PictureShow", 240, 240, 1455, 495},
            {"txtValue(0)", "PictureShow", 1920, 120, 2895, 780},
            {"lblDanWei(0)", "PictureShow", 5040, 480, 735, 495},
            {"lblDanWei(1)", "PictureShow", 240, 1200, 1455, 495},
            {"txtValue(1)", "PictureShow", 1920, 1080, 2895, 780},
            {"lblDanWei(8)", "PictureShow", 5040, 1320, 495, 495},
            {"lblDanWei(5)", "PictureShow", 240, 2160, 1695, 615},
            {"txtValue(2)", "PictureShow", 1920, 2040, 2895, 780},
            {"lblDanWei(10)", "PictureShow", 4920, 2160, 975, 495},
            {"lblDanWei(6)", "PictureShow", 240, 3120, 1695, 615},
            {"txtValue(3)", "PictureShow", 1920, 3000, 2895, 780},
            {"lblDanWei(3)", "PictureShow", 4920, 3240, 855, 495},
            {"Label3", "Frame5", 120, 240, 615, 255},
            {"Combo1", "Frame5", 720, 240, 1095, 300},
            {"Label5(2)", "Frame5", 2040, 240, 615, 255},
            {"Combo2", "Frame5", 2640, 240, 1095, 300},
            {"cmdCom", "Frame5", 4080, 240, 1095, 495},
            {"Picture2", "Frame6", 120, 240, 900, 255},
            {"imgNotConnected", "Picture2", 360, 0, 225, 240},
            {"ImgYellow", "Picture2", 360, 0, 240, 240},
            {"imgConnected", "Picture2", 360, 0, 240, 240},
            {"lblErrCounter", "Frame6", 1200, 240, 855, 255},
            {"Line1", "Frame6", 2040, 240, 135, 255},
            {"lblCounter", "Frame6", 2280, 240, 735, 255},
            {"lblsetValue(0)", "Frame7", 240, 360, 1215, 255},
            {"txtsetValue(0)", "Frame7", 1680, 360, 975, 270},
            {"Label2(1)", "Frame7", 240, 720, 2175, 255},
            {"cmdREAD(0)", "Frame7", 3120, 480, 1215, 495},
            {"cmdSet(0)", "Frame7", 4560, 480, 1215, 495},
            {"lblsetValue(1)", "Frame7", 240, 1080, 1095, 255},
            {"txtsetValue(1)", "Frame7", 1320, 1080, 975, 270},
            {"Label2(3)", "Frame7", 120, 1440, 2895, 495},
            {"cmdREAD(1)", "Frame7", 3120, 1440, 1215, 495},
            {"cmdSet(1)", "Frame7", 4560, 1440, 1215, 495},
            {"lblsetValue(2)", "Frame7", 240, 2040, 1695, 375},
            {"txtsetValue(2)", "Frame7", 120, 2400, 975, 270},
            {"Label2(6)", "Frame7", 1200, 2520, 1695, 255},
            {"cmdREAD(2)", "Frame7", 3120, 2280, 1215, 495},
            {"cmdSet(2)", "Frame7", 4560, 2280, 1215, 495},
            {"Label2(7)", "Frame12", 360, 480, 1575, 255},
            {"txtSetID(0)", "Frame12", 960, 480, 435, 270},
            {"txtSetID(1)", "Frame12", 2280, 480, 555, 270},
            {"cmdChangeID", "Frame12", 4080, 240, 1215, 495},
            {"cmdReadAdd", "Frame12", 4080, 840, 1215, 495},
            {"Label2(13)", "Frame12", 360, 960, 1815, 255},
            {"Label8(4)", "Frame11", 960, 480, 1215, 255},
            {"txtTimerSet", "Frame11", 2400, 480, 615, 270},
            {"comDoOnce", "Frame11", 3240, 360, 1680, 600},
            {"cmdOneM", "Frame11", 5280, 360, 1920, 600},
            {"cmdStopOnce", "Frame11", 7440, 360, 1800, 600},
            {"Command1", "Frame11", 9480, 360, 2400, 600},
            {"Label1", "Frame1", 120, 240, 855, 255},
            {"txtCommand", "Frame1", 960, 240, 4575, 315},
            {"Label7", "Frame1", 120, 600, 855, 255},
            {"txtState", "Frame1", 960, 600, 10935, 855},
        };
        // Values are streamed in the order in which the columns were added: name, parent, then the
        // rectangle already in pixels. The control's name doubles as the row's name, so a failure
        // says which control is off.
        for (const Row& r : rows)
            QTest::newRow(r.name) << QString(r.name) << QString(r.parent)
                                  << twips(r.l, r.t, r.w, r.h);
    }
    void geometry() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, rect);
        QWidget* w = find(name);
        // A failing QVERIFY2 returns from the function, so the lines below never use a null
        // widget.
        QVERIFY2(w, qPrintable(name));
        // geometry() is relative to the parent, so the right rectangle under the wrong frame would
        // still put the control elsewhere in the window.
        QCOMPARE(w->parentWidget()->objectName(), parent);
        if (name == "Line1") // the line's own box holds both of its end points
            QCOMPARE(w->geometry(), QRect(136, 16, 9, 17));
        else
            QCOMPARE(w->geometry(), rect);
    }

    void window() {
        // The size is read after show(), once the window has taken the size it really opens with.
        f->w->show();
        // The fixed client area, 834 x 653, and the strip below it.
        QCOMPARE(f->w->size(), QSize(834, 653 + ui::Strip::kHeight));
        QVERIFY(f->w->windowTitle().startsWith("TX8812光照度风速及温湿茺传感器工具软件-"));
        QVERIFY(f->w->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(f->w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f->w->palette().color(QPalette::Window), QColor(224, 224, 224));
        // Resizing moves nothing.
        const QRect before = control<QPlainTextEdit>(*f->w, "txtState")->geometry();
        // A window larger than the fixed area in both directions would stretch or shift the text
        // box if a layout managed it.
        f->w->resize(1000, 800);
        QCOMPARE(control<QPlainTextEdit>(*f->w, "txtState")->geometry(), before);
    }

    // The strip lies below the fixed client area and the footer, across the
    // whole width, and holds every control it has; no fixed control reaches
    // into it.
    void stripBelowTheFixedArea() {
        f->w->show();
        QWidget* strip = f->w->strip();
        QCOMPARE(strip->parentWidget(), f->w.get());
        QCOMPARE(strip->geometry(), QRect(0, 653, 834, ui::Strip::kHeight));
        // QRect::bottom() is the last row inside the rectangle: Label4 starts at 632 and is 17
        // high, so its bottom is 648, above the strip's top at 653.
        QVERIFY(strip->geometry().top() > control<QLabel>(*f->w, "Label4")->geometry().bottom());
        // Hidden children are left out, since they take no part in what the strip displays.
        // isVisibleTo asks whether a child would show if the strip did.
        for (QWidget* child : strip->findChildren<QWidget*>())
            if (child->isVisibleTo(strip))
                QVERIFY2(strip->rect().contains(child->geometry()),
                         qPrintable(child->objectName()));
        // Only direct children share the strip's coordinate system; controls inside frames have
        // positions relative to those frames. The strip itself is skipped because its own bottom
        // can't lie above its own top.
        for (QWidget* fixed : f->w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (fixed != strip)
                QVERIFY2(fixed->geometry().bottom() < strip->geometry().top(),
                         qPrintable(fixed->objectName()));
        // The extra width goes to the strip, but not the extra height: it stays at 653 with its
        // fixed height rather than moving to the new bottom edge.
        f->w->resize(1000, 800);
        QCOMPARE(strip->geometry(), QRect(0, 653, 1000, ui::Strip::kHeight));
    }

    void stripButtons_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("monitor") << "通信监视" << QKeySequence(Qt::CTRL | Qt::Key_M);
        QTest::newRow("recording") << "数据记录" << QKeySequence(Qt::CTRL | Qt::Key_R);
    }
    void stripButtons() {
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        QToolButton* found = nullptr;
        // Buttons are told apart by their text, so a changed caption fails at the QVERIFY below
        // and not at a null pointer.
        for (QToolButton* b : f->w->strip()->findChildren<QToolButton*>())
            if (b->text() == text)
                found = b;
        QVERIFY(found);
        QVERIFY(found->autoRaise());
        QCOMPARE(found->accessibleName(), text);
        QCOMPARE(found->shortcut(), shortcut);
        // The tooltip is compared with the shortcut as the platform writes it, not with a fixed
        // spelling such as "Ctrl+M".
        QVERIFY(found->toolTip().contains(shortcut.toString(QKeySequence::NativeText)));
    }

    void captionsAndColours() {
        QCOMPARE(find<QGroupBox>("Frame10")->title(), QString("MODBUS设置"));
        QCOMPARE(find<QGroupBox>("Frame12")->title(), QString("设备地址修改操作"));
        // The run of spaces is part of the layout. The label covers x 24 to 128 in Frame12 and
        // txtSetID(0) covers 64 to 92, so the box sits in the gap between the words.
        QCOMPARE(find<QLabel>("Label2(7)")->text(), QString("将地址       改为"));
        QCOMPARE(find<QLabel>("lblDanWei(1)")->text(), QString("温     度"));
        QCOMPARE(find<QLabel>("lblDanWei(2)")->text(), QString("光 照 度"));
        // This label is 33 pixels high where a one-line label such as Label2(1) has 17; its text
        // needs wrapping to use the second line.
        QVERIFY(find<QLabel>("Label2(3)")->wordWrap());
        for (const char* red : {"Label2(1)", "Label2(3)", "Label2(6)", "Label2(13)", "lblDanWei(0)",
                                "lblDanWei(8)", "lblDanWei(10)", "lblDanWei(3)"})
            QCOMPARE(find<QLabel>(red)->palette().color(QPalette::WindowText), QColor(Qt::red));
        // A black label from the same array shows that red is set label by label and not for all
        // of lblDanWei.
        QCOMPARE(find<QLabel>("lblDanWei(6)")->palette().color(QPalette::WindowText),
                 QColor(Qt::black));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->count(), 16);
        // Items count from 0 and ports from 1, so index 15 is COM16.
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->itemText(15), QString("COM16"));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->currentText(), QString("COM4"));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo2")->currentText(), QString("19200"));
        QCOMPARE(control<QLabel>(*f->w, "lblErrCounter")->toolTip(), QString("误码率"));
        QCOMPARE(control<QLabel>(*f->w, "lblCounter")->toolTip(), QString("测试统计"));
        QCOMPARE(control<QLabel>(*f->w, "imgConnected")->toolTip(),
                 QString("数据采集通讯状态指示"));
        QCOMPARE(control<QLineEdit>(*f->w, "txtsetValue", 1)->text(), QString("0.00"));
        QCOMPARE(control<QPushButton>(*f->w, "cmdSet", 0)->text(), QString("写入"));
    }

    // The three lamps overlap at x 24 in Picture2, so the stacking order alone decides which one
    // is seen.
    void redLampInFrontAtLaunch() {
        QCOMPARE(f->w->frontImage(), control<QLabel>(*f->w, "imgNotConnected"));
        // Qt keeps sibling widgets in children() in stacking order, the lowest first. With the
        // other two lamps at 0 and 1, imgNotConnected has to lie above both.
        const QObjectList stack = control<QFrame>(*f->w, "Picture2")->children();
        QCOMPARE(stack.indexOf(control<QLabel>(*f->w, "imgConnected")), 0);
        QCOMPARE(stack.indexOf(control<QLabel>(*f->w, "ImgYellow")), 1);
    }

    void lampPixels_data() {
        QTest::addColumn<int>("lamp");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour");
        // The surround painted into the green and yellow pictures; the red one is transparent
        // there instead.
        const QColor grey(212, 208, 200);
        // Samples one lamp at points chosen to pin its edges: column 0 is margin while x 1 is
        // already rim, and (5,5) and (6,6) are highlight while (7,5) is back to the fill. A
        // picture shifted by a pixel would miss some of them.
        auto rows = [&](ui::Lamp lamp, const char* name, QColor fill, QColor rim, QColor blend,
                        QColor around, QColor highlight) {
            // The enum travels through the table as an int, and lampPixels casts it back.
            const int l = static_cast<int>(lamp);
            // addRow formats its name as printf does, giving names such as "green rim bottom" that
            // stay distinct from lamp to lamp.
            QTest::addRow("%s centre", name) << l << QPoint(8, 8) << fill;
            QTest::addRow("%s rim", name) << l << QPoint(1, 7) << rim;
            QTest::addRow("%s rim bottom", name) << l << QPoint(8, 14) << rim;
            QTest::addRow("%s blend", name) << l << QPoint(2, 3) << blend;
            QTest::addRow("%s highlight 5,5", name) << l << QPoint(5, 5) << highlight;
            QTest::addRow("%s highlight 6,6", name) << l << QPoint(6, 6) << highlight;
            QTest::addRow("%s beside highlight", name) << l << QPoint(7, 5) << fill;
            QTest::addRow("%s corner", name) << l << QPoint(0, 0) << around;
            QTest::addRow("%s margin", name) << l << QPoint(0, 8) << around;
        };
        rows(ui::Lamp::Green, "green", QColor(40, 250, 2), QColor(86, 162, 2), QColor(119, 206, 27),
             grey, Qt::white);
        rows(ui::Lamp::Yellow, "yellow", QColor(250, 238, 2), QColor(31, 30, 0),
             QColor(218, 212, 170), grey, QColor(254, 253, 223));
        // The red lamp has no mixed colour at (2,3): that point is already outside its black rim
        // and fully transparent.
        rows(ui::Lamp::Red, "red", QColor(255, 0, 0), Qt::black, Qt::transparent, Qt::transparent,
             Qt::white);
    }
    void lampPixels() {
        QFETCH(int, lamp);
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        const QImage img = ui::lampImage(static_cast<ui::Lamp>(lamp));
        // Checked first so that the sampled points surely lie inside the picture.
        QCOMPARE(img.size(), QSize(16, 16));
        // The match is exact, alpha included, so a transparent point fails if it is merely painted
        // in a similar colour.
        QCOMPARE(img.pixelColor(at), colour);
    }

    void fontsResolve() {
        const QFont value = control<QLineEdit>(*f->w, "txtValue", 0)->font();
        QVERIFY(value.pointSizeF() >= 36);
        // QFont holds the size asked for, QFontInfo that of the face actually matched. The half
        // point of slack allows for rounding when the size is turned into pixels.
        QVERIFY(QFontInfo(value).pointSizeF() >= 35.5);
        QVERIFY(QFontMetrics(value).inFont(u'8'));
        const QFontMetrics normal(f->w->font());
        // Tested one character at a time, so a single missing glyph fails; the message then names
        // the family that was matched.
        for (QChar c : QString("光照度设备地址")) {
            QVERIFY2(normal.inFont(c), qPrintable(QFontInfo(f->w->font()).family()));
        }
        const QFont big = control<QPushButton>(*f->w, "comDoOnce")->font();
        QCOMPARE(big.pointSizeF(), 14.25);
        QCOMPARE(big.weight(), QFont::Bold);
        QVERIFY(QFontMetrics(big).inFont(u'单'));
        QCOMPARE(find<QLabel>("lblDanWei(2)")->font().pointSizeF(), 18.0);
        // This shows only that the character can be drawn, by a fallback face if need be. Which
        // face supplies it is the matter of captionChineseFromTheSongFace.
        QVERIFY(QFontMetrics(find<QLabel>("lblDanWei(2)")->font()).inFont(u'照'));
        // Text boxes and plain labels keep the window's default font.
        QCOMPARE(control<QLineEdit>(*f->w, "txtStationID")->font(), f->w->font());
    }

    // The channel names are set in the Latin unit face, which has no
    // Chinese: their characters come from the song face the values and
    // buttons use, not from a face of fontconfig's generic fallback (which
    // would be one more CJK face in memory, with Japanese glyph forms).
    void captionChineseFromTheSongFace() {
        const QLabel* name = find<QLabel>("lblDanWei(2)");
        // The family is taken from the physical font behind the value box, since the name
        // requested in a QFont may differ from the face that is loaded.
        const QString song =
            QRawFont::fromFont(control<QLineEdit>(*f->w, "txtValue", 0)->font()).familyName();
        QTextLayout layout(QStringLiteral("光照度温湿风速"), name->font());
        // Glyph runs exist only for text that has been laid out in a line, so these three calls
        // must come before glyphRuns(), in this order.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // Without this an empty list would skip the loop below and pass with nothing checked.
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun& run : runs)
            QCOMPARE(run.rawFont().familyName(), song);
    }

    void disabledForTheWholeRun() {
        QVERIFY(!control<QPushButton>(*f->w, "Command1")->isEnabled());
        QVERIFY(!control<QPushButton>(*f->w, "cmdREAD", 2)->isEnabled());
        QVERIFY(!control<QPushButton>(*f->w, "cmdSet", 2)->isEnabled());
        // The counterpart: READ button 1 is enabled, so the disabling does not cover the whole
        // array.
        QVERIFY(control<QPushButton>(*f->w, "cmdREAD", 1)->isEnabled());
    }

    void realMessageBoxWaitsAndShowsWhatItIsGiven_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expected");
        QTest::newRow("no icon") << int(ui::MessageIcon::None) << int(QMessageBox::NoIcon);
        QTest::newRow("warning") << int(ui::MessageIcon::Warning) << int(QMessageBox::Warning);
    }
    void realMessageBoxWaitsAndShowsWhatItIsGiven() {
        QFETCH(int, icon);
        QFETCH(int, expected);
        ui::QtMessageBoxes boxes(f->w.get());
        QString seenText, seenTitle;
        // No QMessageBox icon has the value -1 (NoIcon is 0), so a box that was never inspected
        // can't pass for one without an icon.
        int seenIcon = -1;
        bool seenModal = false;
        // show() below does not return until the box is closed, so the inspection is queued
        // beforehand and runs from the box's own event loop. It copies what it sees into locals
        // for the comparisons made after show() returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenIcon = box->icon();
            seenModal = box->isModal();
            QCOMPARE(box->buttons().size(), 1);
            // Ends the box's event loop and lets show() return; without the click the test would
            // wait there.
            box->button(QMessageBox::Ok)->click();
        });
        boxes.show("所选的串行端口已被其他设备所使用!", "系统信息", ui::MessageIcon(icon));
        QCOMPARE(seenText, QString("所选的串行端口已被其他设备所使用!"));
        QCOMPARE(seenTitle, QString("系统信息"));
        QCOMPARE(seenIcon, expected);
        QVERIFY(seenModal);
    }

    void icon() {
        const QList<QSize> sizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48),
                                    QSize(240, 229)};
        const QIcon icon = ui::windowIcon();
        // Lists are compared in order, so the icon must report its sizes from the smallest to the
        // largest, as listed.
        QCOMPARE(icon.availableSizes(), sizes);
        for (QSize s : sizes) {
            // Width and height are passed separately because the largest picture isn't square: 240
            // x 229, with its centre sampled at (120, 114). The picture's format also serves for
            // converting the icon's pixmap, as QImage counts images of different formats as
            // unequal.
            const QImage img = ui::iconImage(s.width(), s.height());
            QCOMPARE(img.size(), s);
            QVERIFY(img.pixelColor(s.width() / 2, s.height() / 2).alpha() == 255);
            // The window icon at each of its sizes is that picture.
            QCOMPARE(icon.pixmap(s).toImage().convertToFormat(img.format()), img);
        }
    }
};

// Supplies a main() that creates the QApplication before any test runs, which the widgets and
// fonts here require.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
