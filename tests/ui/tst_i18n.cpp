// SPDX-License-Identifier: GPL-3.0-or-later
// The window in English and in Chinese: every control's text fits its fixed
// place in its font, Chinese shows the captions as written, English shows no
// Chinese, and the language of a run follows --lang, the strip's setting and
// the system locale in that order.
#include "control.h"
#include "ui/commandline.h"
#include "ui/language.h"
#include "ui/strip.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTranslator>

// Builds one window in Chinese and one in English, then compares what their controls show with the
// room the style and fonts give them, with fixed captions and with a search for Chinese letters.
// The two windows and the translator are made once in initTestCase and shared by the later cases;
// cases that change a text or press a key build a window of their own. A translator is installed
// just while a window is built or a message is raised, so the order of install, build and remove
// decides the language of a text. The remaining cases follow the choice of language from
// arguments, stored setting and locale to the resulting caption. The fit helpers return an empty
// string for a text that fits and a readable reason otherwise.
Q_DECLARE_METATYPE(ui::Language)
Q_DECLARE_METATYPE(ui::LanguageSetting)
Q_DECLARE_METATYPE(std::optional<ui::Language>)

namespace {

using ui::Language;
using ui::LanguageSetting;

// The controls of the window's fixed area that carry a text.
const char* const kFrames[] = {"Frame10", "Frame2", "Frame11", "Frame1",
                               "Frame5",  "Frame6", "Frame7",  "Frame12"};
// These are object names, looked up with findChild, so a name that no longer matches the window
// fails its row instead of being passed over.
const char* const kLabels[] = {"Label8(0)",    "Label8(3)",      "Label8(1)",    "Label8(2)",
                               "lblDanWei(2)", "lblDanWei(0)",   "lblDanWei(1)", "lblDanWei(8)",
                               "lblDanWei(5)", "lblDanWei(10)",  "lblDanWei(6)", "lblDanWei(3)",
                               "Label8(4)",    "Label1",         "Label7",       "Label3",
                               "Label5(2)",    "lblErrCounter",  "lblCounter",   "lblsetValue(0)",
                               "Label2(1)",    "lblsetValue(1)", "Label2(3)",    "lblsetValue(2)",
                               "Label2(6)",    "Label2(7)",      "Label2(13)",   "Label4"};
const char* const kButtons[] = {
    "comDoOnce",  "cmdOneM",   "cmdStopOnce", "Command1",  "cmdCom",      "cmdREAD(0)", "cmdSet(0)",
    "cmdREAD(1)", "cmdSet(1)", "cmdREAD(2)",  "cmdSet(2)", "cmdChangeID", "cmdReadAdd"};
// The boxes are measured with the text they hold in a fresh fixture, not with the longest text a
// user could type.
const char* const kLineEdits[] = {
    "txtStationID",   "txtFunID",       "txtStartID",  "txtDataLength", "txtValue(0)",
    "txtValue(1)",    "txtValue(2)",    "txtValue(3)", "txtTimerSet",   "txtsetValue(0)",
    "txtsetValue(1)", "txtsetValue(2)", "txtSetID(0)", "txtSetID(1)"};

// The first range runs from CJK punctuation through kana to the ideographs, the second holds the
// full-width forms. A leftover "：" is therefore found even when the words around it are
// translated, while an ASCII ":" passes.
bool hasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(han);
}

// The numbers are pixels except for wrapped labels, which pass line counts and append "(lines)" to
// the result.
QString describe(const QWidget* w, const QString& text, int need, int room) {
    return QStringLiteral("%1 \"%2\" needs %3 px, has %4 px")
        .arg(w->objectName(), text)
        .arg(need)
        .arg(room);
}

// Siblings above `w` that overlap `band` (in the parent's coordinates):
// they hide what lies under them.
QList<QWidget*> coveringSiblings(const QWidget* w, const QRect& band) {
    // The result is in stacking order, lowest first, and empty when nothing overlaps the band.
    QList<QWidget*> above;
    const QObjectList& siblings = w->parentWidget()->children();
    // Qt keeps child widgets in stacking order, so those after w in the list are drawn over it.
    // The cast is needed because the list holds non-const pointers; w is not changed.
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
        auto* s = qobject_cast<QWidget*>(siblings[i]);
        // isHidden is true just for a widget that is itself hidden. isVisible would also be false
        // for children of a window not yet shown, and then no covering control would be found.
        if (s && !s->isHidden() && s->geometry().intersects(band))
            above << s;
    }
    return above;
}

// Why a label's text does not show whole: wider than its place (wrapped: on
// more lines than its height was drawn for), or a letter under a control that
// lies over the label.
QString labelClipping(QLabel* l) {
    const QFontMetrics fm = l->fontMetrics();
    const QRect room = l->contentsRect();
    const QString text = l->text();
    // A wrapped label is judged by width and line count alone; the search for covering siblings
    // below is for single lines.
    if (l->wordWrap()) {
        // The rectangle returned may be taller than room, which is how surplus lines show. A
        // single word too long to wrap makes it wider instead.
        const QRect need = fm.boundingRect(room, int(l->alignment()) | Qt::TextWordWrap, text);
        // Rounding to whole lines forgives a place drawn a few pixels short. With a line spacing
        // of 15, a text 30 high is 2 lines and a place 26 high also counts as 2 (1.73 rounded),
        // but a text 45 high is 3 and fails.
        const int lines = qRound(double(need.height()) / fm.lineSpacing());
        const int roomLines = std::max(1, qRound(double(room.height()) / fm.lineSpacing()));
        if (need.width() > room.width() || lines > roomLines)
            return describe(l, text, lines, roomLines) + QStringLiteral(" (lines)");
        return {};
    }
    // The width test comes before the search for covering controls, so a text that fails both is
    // reported as too wide.
    const int advance = fm.horizontalAdvance(text);
    if (advance > room.width())
        return describe(l, text, advance, room.width());
    // Resolves left and right for the layout direction, so that the tests below can take
    // AlignRight as the right-hand side of the screen.
    const Qt::Alignment align = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
    // Where the first letter starts inside the label. With 60 pixels of room and a text of 40,
    // centred text starts at 10, right-aligned text at 20 and the rest at 0.
    const int left = room.left() + (align & Qt::AlignHCenter ? (room.width() - advance) / 2
                                    : align & Qt::AlignRight ? room.width() - advance
                                                             : 0);
    // Text that is aligned neither to the top nor to the bottom is taken as vertically centred.
    const int top = room.top() + (align & Qt::AlignTop      ? 0
                                  : align & Qt::AlignBottom ? room.height() - fm.height()
                                                            : (room.height() - fm.height()) / 2);
    // contentsRect is relative to the label, but the siblings' geometry is relative to the parent.
    // Adding the label's position puts both in the same coordinates.
    const QRect line(l->x() + left, l->y() + top, advance, fm.height());
    for (const QWidget* s : coveringSiblings(l, line)) {
        // The overlap is tested letter by letter because a caption may leave a gap for a box, as
        // "将地址       改为" does. Spaces under a control hide nothing and are skipped.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isSpace())
                continue;
            // The edges come from the widths of the text up to and including the letter, so they
            // follow the font's real spacing rather than an average width.
            const int from = line.left() + fm.horizontalAdvance(text.left(i));
            const int to = line.left() + fm.horizontalAdvance(text.left(i + 1));
            // QRect::right is the last pixel inside, so one is added to get the first pixel past
            // the control. A letter from 20 to 28 beside a box that starts at 28 only touches it
            // and passes; with the box at 27 it is reported. The vertical overlap is already
            // settled by coveringSiblings.
            if (from < s->geometry().right() + 1 && to > s->x())
                return QStringLiteral("%1: \"%2\" lies under %3")
                    .arg(l->objectName(), text.mid(i, 1), s->objectName());
        }
    }
    return {};
}

// The room is what the current style leaves inside the button's border, so the result depends on
// the style the test runs with.
QString buttonClipping(QPushButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const int advance = b->fontMetrics().horizontalAdvance(b->text());
    return advance > room.width() ? describe(b, b->text(), advance, room.width()) : QString();
}

QString frameClipping(QGroupBox* g) {
    QStyleOptionGroupBox opt;
    // initFrom copies what is common to widgets, such as the rectangle, palette and font metrics.
    // Title, alignment and the parts to draw have to be set by hand, or the style would place a
    // label for an empty caption.
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label =
        g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    // Both conditions are needed: a style may cut the label's place short, or give it full width
    // and let it run past the frame. A caption of 120 pixels that starts at 9 needs 129, so a
    // frame 125 wide is reported.
    const int advance = g->fontMetrics().horizontalAdvance(g->title());
    // The label's place holds the whole caption and lies within the frame.
    if (label.width() < advance || label.right() >= g->width())
        return describe(g, g->title(), label.left() + advance, g->width());
    return {};
}

QString lineEditClipping(QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    // A box without a frame loses no room to one, so its line width is 0; otherwise the style's
    // default width is taken off.
    opt.lineWidth =
        e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    room = room.marginsRemoved(e->textMargins());
    // QLineEdit keeps two pixels clear on either side of its text.
    const int width = room.width() - 2 * 2;
    // For example, contents 40 pixels wide without text margins leave 36 for the text, so an
    // advance of 36 fits and 37 is reported.
    const int advance = e->fontMetrics().horizontalAdvance(e->text());
    return advance > width ? describe(e, e->text(), advance, width) : QString();
}

// Picks the check by the control's class. w must not be null, since the last line reads its name.
QString clipping(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return labelClipping(l);
    if (auto* b = qobject_cast<QPushButton*>(w))
        return buttonClipping(b);
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return frameClipping(g);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return lineEditClipping(e);
    // A control of another class gives a reason too, so a wrong entry in the name lists fails
    // rather than counting as fitting.
    return QStringLiteral("%1 is no control with a text").arg(w->objectName());
}

// The English translation, installed for the life of the object.
class English {
public:
    // Qt asks the translator installed last first, so texts looked up from here on come from this
    // one until the destructor takes it out.
    explicit English(QTranslator& t) : m_t(t) { QCoreApplication::installTranslator(&m_t); }
    ~English() { QCoreApplication::removeTranslator(&m_t); }

private:
    // Held by reference and not owned: the translator has to outlive this object.
    QTranslator& m_t;
};

} // namespace

// The shared translator is declared before both windows and so is destroyed after them. Cases must
// leave zh and en as they found them, because later rows read the same two windows.
class TestI18n : public QObject {
    Q_OBJECT

    std::unique_ptr<QTranslator> english;
    // Built with no translator installed, so it shows the source texts, which are Chinese.
    std::unique_ptr<WindowFixture> zh;
    // Built while the English translator is installed and read after it is removed, so its
    // captions have to stay as they were set at construction.
    std::unique_ptr<WindowFixture> en;

    WindowFixture& fixture(Language language) { return language == Language::English ? *en : *zh; }

    // The language and name columns must be added first and in this order, as the values are
    // streamed into them by position. The row name shows which window failed, such as "en label
    // Label7".
    void languageRows(const char* const* names, std::size_t count, const char* kind) {
        for (Language language : {Language::Chinese, Language::English})
            for (std::size_t i = 0; i < count; ++i)
                QTest::addRow("%s %s %s", language == Language::English ? "en" : "zh", kind,
                              names[i])
                    << language << QString::fromLatin1(names[i]);
    }

private slots:
    // A failed check here makes Qt Test skip the other cases, so they can rely on the translator
    // and both windows being there.
    void initTestCase() {
        english = ui::loadTranslation(Language::English);
        QVERIFY(english);
        QVERIFY(!english->isEmpty());
        // Chinese needs no translator because the source texts are Chinese already; a null result
        // is the expected answer, not an error.
        QVERIFY(!ui::loadTranslation(Language::Chinese));
        // Qt's own dialogs follow the window's language.
        const auto qtChinese = ui::loadQtTranslation(Language::Chinese);
        QVERIFY2(qtChinese, "Qt's Chinese catalogue (qt6-translations-l10n) is not installed");
        for (const auto& [context, text] :
             {std::pair{"QFileDialog", "Look in:"}, std::pair{"QFileDialog", "File &name:"},
              std::pair{"QPlatformTheme", "Save"}}) {
            // translate gives an empty string for a text the catalogue lacks. Comparing with the
            // source text also catches an entry that was left in English.
            const QString translated = qtChinese->translate(context, text);
            QVERIFY2(!translated.isEmpty() && translated != QLatin1String(text), text);
        }
        // Qt's own source texts are English, so there is nothing to load.
        QVERIFY(!ui::loadQtTranslation(Language::English));
        zh = std::make_unique<WindowFixture>();
        // This must come after zh is built, or that window would be English as well. It stays
        // installed to the end of the function and so covers the construction of en.
        const English on(*english);
        en = std::make_unique<WindowFixture>();
    }

    // Every control of the fixed area shows its whole text in its place, in
    // both languages.
    void textsFitTheirPlaces_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("name");
        languageRows(kFrames, std::size(kFrames), "frame");
        languageRows(kLabels, std::size(kLabels), "label");
        languageRows(kButtons, std::size(kButtons), "button");
        languageRows(kLineEdits, std::size(kLineEdits), "box");
    }
    void textsFitTheirPlaces() {
        QFETCH(Language, language);
        QFETCH(QString, name);
        // The result is checked before use, as clipping reads through the pointer.
        QWidget* w = fixture(language).w->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        const QString why = clipping(w);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // The fit check itself sees a text that is too wide, a letter under a
    // box and a caption wider than its frame.
    void fitCheckSeesClipping() {
        // A window of its own, because the texts changed below would upset the rows that read zh
        // and en.
        WindowFixture f;
        auto* address = f.w->findChild<QLabel*>("Label8(0)");
        // The untouched label has to pass first; otherwise a failure after the change would prove
        // nothing about the new text.
        QVERIFY(clipping(address).isEmpty());
        address->setText(QStringLiteral("Addresses")); // runs under txtStationID
        QVERIFY(clipping(address).contains("txtStationID"));
        // Now the text is wider than the label itself, so the width test answers first and the
        // reason says "needs" instead of naming the box.
        address->setText(QStringLiteral("Station address"));
        QVERIFY(clipping(address).contains("needs"));
        auto* hint = f.w->findChild<QLabel*>("Label2(3)");
        QVERIFY(clipping(hint).isEmpty());
        hint->setText(hint->text().repeated(2)); // three lines
        // Just the wrapped branch of labelClipping writes "lines", so this also proves that the
        // hint is a wrapping label.
        QVERIFY(clipping(hint).contains("lines"));
        control<QPushButton>(*f.w, "cmdCom")->setText(QStringLiteral("Save the settings"));
        QVERIFY(!clipping(control<QPushButton>(*f.w, "cmdCom")).isEmpty());
        control<QGroupBox>(*f.w, "Frame6")
            ->setTitle(QStringLiteral(
                "Status of the data acquisition, the events received and the polls sent"));
        QVERIFY(!clipping(control<QGroupBox>(*f.w, "Frame6")).isEmpty());
        control<QLineEdit>(*f.w, "txtTimerSet")->setText(QStringLiteral("1000000000000"));
        QVERIFY(!clipping(control<QLineEdit>(*f.w, "txtTimerSet")).isEmpty());
    }

    // In Chinese the captions are the ones the window was drawn with.
    void chineseShowsTheCaptionsAsWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // Spaces inside a caption are part of the comparison: "功 能 码" and "功能码" would not be
        // equal.
        const std::pair<const char*, const char*> rows[] = {
            {"Frame10", "MODBUS设置"},
            {"Frame2", "观察窗"},
            {"Frame11", "数据查询操作"},
            {"Frame1", "二次开发命令观察窗口"},
            {"Frame5", "串口设置"},
            {"Frame6", "运行状态指示"},
            {"Frame7", "参数"},
            {"Frame12", "设备地址修改操作"},
            {"Label8(0)", "设备地址"},
            {"Label8(3)", "功 能 码"},
            {"Label8(1)", "超始地址"},
            {"Label8(2)", "数据长度"},
            {"lblDanWei(2)", "光 照 度"},
            {"lblDanWei(1)", "温     度"},
            {"lblDanWei(5)", "湿     度"},
            {"lblDanWei(6)", "风     速"},
            {"Label8(4)", "定时时长(ms)"},
            {"comDoOnce", "单次"},
            {"cmdOneM", "循环"},
            {"cmdStopOnce", "停止"},
            {"Command1", "主动上传模式"},
            {"Label1", "发送命令:"},
            {"Label7", "接收命令:"},
            {"Label3", "串口号"},
            {"Label5(2)", "波特率"},
            {"cmdCom", "保存设置"},
            {"lblsetValue(0)", "量程缩放系数"},
            {"Label2(1)", "值范围为：0.2000-5.0000"},
            {"cmdREAD(0)", "读出"},
            {"cmdSet(0)", "写入"},
            {"lblsetValue(1)", "通讯方式"},
            {"Label2(3)", "值范围为：1-查询方式  2-主动上传及查询兼容模式"},
            {"cmdSet(1)", "设置"},
            {"lblsetValue(2)", "主动上传定时间隔"},
            {"Label2(6)", "值范围为：1-65000"},
            {"Label2(7)", "将地址       改为"},
            {"cmdChangeID", "执行"},
            {"cmdReadAdd", "读地址"},
            {"Label2(13)", "地址值范围为：1-35"},
        };
        // The captions are read as UTF-8; the names are plain ASCII and double as row names.
        for (const auto& [name, caption] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption);
    }
    void chineseShowsTheCaptionsAsWritten() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QWidget* w = zh->w->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        // A name in the table that is neither a frame nor a button must belong to a label, since
        // the last branch uses the cast without a check.
        if (auto* g = qobject_cast<QGroupBox*>(w))
            QCOMPARE(g->title(), caption);
        else if (auto* b = qobject_cast<QPushButton*>(w))
            QCOMPARE(b->text(), caption);
        else
            QCOMPARE(qobject_cast<QLabel*>(w)->text(), caption);
        // Compared up to the dash only, as the rest of the title comes from the settings.
        QVERIFY(zh->w->windowTitle().startsWith(
            QStringLiteral("TX8812光照度风速及温湿茺传感器工具软件-")));
        QCOMPARE(control<QLabel>(*zh->w, "imgNotConnected")->toolTip(),
                 QStringLiteral("数据采集通讯状态指示"));
    }

    // In English no text, tooltip or accessible name of the window or its
    // strip is left in Chinese; the footer and the caption's tail are
    // settings, and the language list names each language in its own words.
    void englishLeavesNoChinese() {
        ui::FrmMain& w = *en->w;
        // Takes the part before the first dash. A translated title with a dash of its own would be
        // checked only up to that dash.
        QVERIFY2(!hasChinese(w.windowTitle().section(u'-', 0, 0)), qPrintable(w.windowTitle()));
        // Counts the texts that were really looked at, so that the loop cannot pass by finding
        // nothing to check.
        int texts = 0;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            // Skips the footer, the language list and the list's direct children, which may
            // rightly hold Chinese.
            if (c->objectName() == u"Label4" || c == w.workbench()->languageChoice ||
                c->parentWidget() == w.workbench()->languageChoice)
                continue;
            // Tooltip and accessible name are gathered for each remaining widget; the visible text
            // is added for the first class that matches.
            QStringList shown{c->toolTip(), c->accessibleName()};
            if (auto* l = qobject_cast<QLabel*>(c))
                shown << l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(c))
                shown << b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(c))
                shown << g->title();
            else if (auto* s = qobject_cast<ui::StripLabel*>(c))
                shown << s->text();
            for (const QString& text : shown) {
                QVERIFY2(!hasChinese(text),
                         qPrintable(c->objectName() + QStringLiteral(": ") + text));
                texts += text.isEmpty() ? 0 : 1;
            }
        }
        QVERIFY(texts > 60);
        // The loop skipped the language list, so its tooltip is checked here on its own.
        QVERIFY(w.workbench()->languageChoice->toolTip().contains(QStringLiteral("next start")));
    }

    // The handlers' message boxes speak the language installed when they show.
    void messagesFollowTheTranslation_data() {
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("message");
        // "x" is no valid address and brings up the address message; "1" passes that check and
        // goes on to the closed port, which gives the other message.
        QTest::newRow("zh address") << false << "x" << QStringLiteral("你输入的设备地址格式有误!");
        QTest::newRow("en address") << true << "x"
                                    << "The device address you entered is not valid!";
        QTest::newRow("zh port") << false << "1"
                                 << QStringLiteral("打开串口出错，请确定串口是否已被占用");
        QTest::newRow("en port")
            << true << "1"
            << "The serial port could not be opened; check whether another program is using it";
    }
    void messagesFollowTheTranslation() {
        QFETCH(bool, inEnglish);
        QFETCH(QString, station);
        QFETCH(QString, message);
        WindowFixture f;
        // The port is closed for the address rows too, so the single box they expect also shows
        // that a bad address stops the command before the port is tried.
        f.comm.setPortOpen(false);
        control<QLineEdit>(*f.w, "txtStationID")->setText(station);
        // Filled after the window is built, so the window itself is Chinese in all rows and just
        // the message can be English. The translator is removed when the function returns.
        std::optional<English> on;
        if (inEnglish)
            on.emplace(*english);
        control<QPushButton>(*f.w, "comDoOnce")->click();
        // Exactly one box is expected, and the check also guards the access to boxes[0] below.
        QCOMPARE(f.messages.boxes.size(), 1);
        QCOMPARE(f.messages.boxes[0].text, message);
    }

    void langOption_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<Language>>("language");
        // An empty value means that no language was asked for, which chooseLanguage must be able
        // to tell from a request for Chinese.
        QTest::newRow("none") << QStringList{"sensortool"} << std::optional<Language>();
        // The value is accepted as a separate argument here and after an equals sign in the next
        // row. The first entry stands for the program name.
        QTest::newRow("en") << QStringList{"sensortool", "--lang", "en"}
                            << std::optional<Language>(Language::English);
        QTest::newRow("zh") << QStringList{"sensortool", "--lang=zh"}
                            << std::optional<Language>(Language::Chinese);
    }
    void langOption() {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<Language>, language);
        QCOMPARE(ui::parseStartOptions(arguments).language, language);
    }

    // Runs the built program, as the refusal ends the process. waitForFinished is also false if
    // the program could not start, and NormalExit tells exit code 1 from a crash.
    void otherLangIsRefused() {
        QProcess tool;
        tool.start(SENSORTOOL_PATH, {"--lang", "fr"});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(tool.readAllStandardError().contains("--lang takes zh or en, not 'fr'"));
    }

    // --lang for the run, else the setting, else (automatic) the locale.
    void precedence_data() {
        QTest::addColumn<std::optional<Language>>("requested");
        QTest::addColumn<LanguageSetting>("setting");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Language>("chosen");
        // none is default-constructed and therefore empty: no --lang was given.
        const std::optional<Language> none, zhOpt(Language::Chinese), enOpt(Language::English);
        const auto zhSet = LanguageSetting::Chinese, enSet = LanguageSetting::English,
                   autoSet = LanguageSetting::Automatic;
        const auto zh = Language::Chinese, en = Language::English;
        // In this row and the next the locale points to the other language, so a result taken from
        // the locale instead of the setting would fail.
        QTest::newRow("setting zh") << none << zhSet << "en_US" << zh;
        QTest::newRow("setting en") << none << enSet << "zh_CN" << en;
        QTest::newRow("auto, zh_CN") << none << autoSet << "zh_CN" << zh;
        QTest::newRow("auto, zh_TW") << none << autoSet << "zh_TW" << zh;
        QTest::newRow("auto, zh_SG") << none << autoSet << "zh_SG" << zh;
        QTest::newRow("auto, en_US") << none << autoSet << "en_US" << en;
        // Under the automatic setting, locales that are neither Chinese nor English get English,
        // not the Chinese that a missing setting gives.
        QTest::newRow("auto, de_DE") << none << autoSet << "de_DE" << en;
        QTest::newRow("auto, ja_JP") << none << autoSet << "ja_JP" << en;
        QTest::newRow("auto, C") << none << autoSet << "C" << en;
        // Setting and locale both say Chinese, so English can only have come from the request.
        QTest::newRow("--lang en over setting zh") << enOpt << zhSet << "zh_CN" << en;
        QTest::newRow("--lang zh over setting en") << zhOpt << enSet << "en_US" << zh;
        QTest::newRow("--lang en over auto, zh_CN") << enOpt << autoSet << "zh_CN" << en;
        QTest::newRow("--lang zh over auto, en_US") << zhOpt << autoSet << "en_US" << zh;
        QTest::newRow("--lang zh, setting zh") << zhOpt << zhSet << "en_US" << zh;
        QTest::newRow("--lang en, setting en") << enOpt << enSet << "zh_CN" << en;
    }
    void precedence() {
        QFETCH(std::optional<Language>, requested);
        QFETCH(LanguageSetting, setting);
        QFETCH(QString, locale);
        QFETCH(Language, chosen);
        QCOMPARE(ui::chooseLanguage(requested, setting, QLocale(locale)), chosen);
    }

    // The setting in sensortool.ini: absent or unknown is Chinese.
    void storedSetting_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<LanguageSetting>("setting");
        // An invalid QVariant stands for a missing key: storedSetting then writes nothing before
        // it reads.
        QTest::newRow("absent") << QVariant() << LanguageSetting::Chinese;
        QTest::newRow("zh") << QVariant("zh") << LanguageSetting::Chinese;
        QTest::newRow("en") << QVariant("en") << LanguageSetting::English;
        QTest::newRow("auto") << QVariant("auto") << LanguageSetting::Automatic;
        QTest::newRow("unknown") << QVariant("fr") << LanguageSetting::Chinese;
    }
    void storedSetting() {
        QFETCH(QVariant, stored);
        QFETCH(LanguageSetting, setting);
        // Declared before prefs, so the settings object is destroyed and writes its file while the
        // folder still exists.
        QTemporaryDir dir;
        QSettings prefs(dir.filePath("sensortool.ini"), QSettings::IniFormat);
        if (stored.isValid())
            prefs.setValue(ui::kLanguageKey, stored);
        QCOMPARE(ui::readLanguageSetting(prefs), setting);
        // Writing the setting and reading it back must give the same value, also for the rows
        // whose stored value was missing or unknown.
        ui::writeLanguageSetting(prefs, setting);
        QCOMPARE(ui::readLanguageSetting(prefs), setting);
    }

    // From the command line and the settings folder to the window's captions,
    // as the program starts.
    void runSpeaksItsLanguage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("caption");
        // An English locale still gives Chinese here: with no setting stored the locale is not
        // asked, unlike in the "auto" rows below.
        QTest::newRow("default") << QStringList{"sensortool"} << QString() << "en_US"
                                 << QStringLiteral("单次");
        QTest::newRow("--lang en")
            << QStringList{"sensortool", "--lang", "en"} << QString() << "zh_CN"
            << "Once";
        QTest::newRow("--lang zh over en") << QStringList{"sensortool", "--lang", "zh"} << "en"
                                           << "en_US" << QStringLiteral("单次");
        QTest::newRow("setting en") << QStringList{"sensortool"} << "en"
                                    << "zh_CN"
                                    << "Once";
        QTest::newRow("auto, de_DE") << QStringList{"sensortool"} << "auto"
                                     << "de_DE"
                                     << "Once";
        QTest::newRow("auto, zh_CN") << QStringList{"sensortool"} << "auto"
                                     << "zh_CN" << QStringLiteral("单次");
    }
    void runSpeaksItsLanguage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, stored);
        QFETCH(QString, locale);
        QFETCH(QString, caption);
        QTemporaryDir dir;
        // The settings object is a temporary that ends with this statement, so the value is in the
        // file before languageOfThisRun looks in the folder.
        if (!stored.isEmpty())
            QSettings(dir.filePath("sensortool.ini"), QSettings::IniFormat)
                .setValue(ui::kLanguageKey, stored);
        const Language language = ui::languageOfThisRun(ui::parseStartOptions(arguments).language,
                                                        dir.path(), QLocale(locale));
        // Null when the run is Chinese, hence the checks before installing and removing it.
        const std::unique_ptr<QTranslator> translation = ui::loadTranslation(language);
        if (translation)
            QCoreApplication::installTranslator(translation.get());
        // The captions are set while the window is built, so the translator has to be installed
        // before this line. It is removed before the comparison so that a failed check cannot
        // leave it installed for later cases.
        WindowFixture f;
        if (translation)
            QCoreApplication::removeTranslator(translation.get());
        QCOMPARE(control<QPushButton>(*f.w, "comDoOnce")->text(), caption);
    }

    // The strip's list keeps its choice for the next start; this run keeps
    // its language.
    void stripChoiceIsKeptForTheNextStart() {
        WindowFixture f;
        f.w->load();
        QComboBox* choice = f.w->workbench()->languageChoice;
        // The index is compared with the enum's value, so the order of the list's entries has to
        // follow the order of LanguageSetting.
        QCOMPARE(choice->currentIndex(), int(LanguageSetting::Chinese));
        // One Down key moves one entry on, from Chinese to English, and the choice is stored at
        // once without a save step.
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(choice->currentIndex(), int(LanguageSetting::English));
        QSettings prefs(f.dir.filePath("sensortool.ini"), QSettings::IniFormat);
        QCOMPARE(prefs.value(ui::kLanguageKey).toString(), QStringLiteral("en"));
        QCOMPARE(control<QPushButton>(*f.w, "comDoOnce")->text(), QStringLiteral("单次"));
        // No language is requested and the locale is Chinese, so English can only come from the
        // setting just stored.
        QCOMPARE(ui::languageOfThisRun(std::nullopt, f.dir.path(), QLocale("zh_CN")),
                 Language::English);

        // A second window on the same folder stands in for the next start: its list must show the
        // stored choice, and one more Down key moves it from English to automatic.
        ui::FrmMain again(f.comm, f.messages, f.dir.path(), f.dir.path());
        again.load();
        QCOMPARE(again.workbench()->languageChoice->currentIndex(), int(LanguageSetting::English));
        QTest::keyClick(again.workbench()->languageChoice, Qt::Key_Down);
        QCOMPARE(QSettings(f.dir.filePath("sensortool.ini"), QSettings::IniFormat)
                     .value(ui::kLanguageKey)
                     .toString(),
                 QStringLiteral("auto"));
    }
};

// Creates the application object that widgets need and runs the cases. The moc output is included
// after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestI18n)
#include "tst_i18n.moc"
