#include "frmmain.h"

#include "branding.h"
#include "commands/address.h"
#include "commands/measurement.h"
#include "commands/parameters.h"
#include "commands/startup.h"
#include "fonts.h"
#include "lamps.h"
#include "paintcache.h"
#include "strip.h"
#include "workbench.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

namespace {

// The layout is given in twips, 15 to a pixel at 96 dots per inch.
constexpr int px(int twips) {
    return twips / 15;
}

const QColor kLightGrey(224, 224, 224);

template <typename W>
W* place(W* w, const QString& name, int left, int top, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                 int width, int height) {
    return place(new QGroupBox(caption, parent), name, left, top, width, height);
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption, int left, int top,
              int width, int height) {
    return place(new QLabel(caption, parent), name, left, top, width, height);
}

QLabel* redLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                 int width, int height) {
    QLabel* l = label(parent, name, caption, left, top, width, height);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(pal);
    return l;
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QString& text, int left, int top,
                   int width, int height, bool centred) {
    auto* box = place(new QLineEdit(text, parent), name, left, top, width, height);
    if (centred)
        box->setAlignment(Qt::AlignCenter);
    return box;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                    int width, int height, bool enabled = true) {
    auto* b = place(new QPushButton(caption, parent), name, left, top, width, height);
    b->setEnabled(enabled);
    b->setAutoDefault(false);
    return b;
}

// The slanted line between the two counters, drawn from its first point to
// its second inside its own bounding box.
class LineWidget : public QWidget {
public:
    LineWidget(QWidget* parent, QPoint from, QPoint to) : QWidget(parent) {
        const QRect box(std::min(from.x(), to.x()), std::min(from.y(), to.y()),
                        std::abs(from.x() - to.x()) + 1, std::abs(from.y() - to.y()) + 1);
        setGeometry(box);
        m_from = from - box.topLeft();
        m_to = to - box.topLeft();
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

void caretToStart(QPlainTextEdit* edit) {
    const QTextCursor caret = edit->textCursor();
    if (caret.position() != 0 || caret.hasSelection())
        edit->moveCursor(QTextCursor::Start);
}

QString lampTip() {
    return QCoreApplication::translate("ui::FrmMain", "数据采集通讯状态指示");
}

QLabel* lampLabel(QWidget* parent, const QString& name, Lamp lamp, int width, int height) {
    QLabel* img = place(new QLabel(parent), name, 360, 0, width, height);
    img->setPixmap(QPixmap::fromImage(lampImage(lamp)));
    img->setScaledContents(true);
    img->setToolTip(lampTip());
    return img;
}

} // namespace

FrmMain::FrmMain(serial::SerialControl& comm, MessageBoxes& messageBoxes, QString dir,
                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      lineQueue(comm), session(*this, lineQueue.addClient(), messageBoxes, std::move(dir)) {
    session.setLineQueue(&lineQueue);
    setObjectName(QStringLiteral("frmMain"));
    build();
    paintLess();
    wire();
    workbench = std::make_unique<Workbench>(session, lineQueue, *strip, *this);
}

FrmMain::~FrmMain() = default;

void FrmMain::load() {
    workbench->loadLine();
    session.load();
    workbench->load();
}

void FrmMain::build() {
    setWindowTitle(tr("TX8812光照度风速及温湿茺传感器工具软件") + u'-' +
                   QString::fromUtf8(branding::kCaptionTail));
    // The fixed client area, and the strip below it.
    resize(px(12510), px(9795) + Strip::kHeight);
    setFont(defaultFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kLightGrey);
    setPalette(pal);
    setAutoFillBackground(true);

    // MODBUS设置
    Frame10 = frame(this, "Frame10", tr("MODBUS设置"), 120, 120, 6015, 735);
    label(Frame10, "Label8(0)", tr("设备地址"), 120, 360, 855, 255);
    txtStationID = textBox(Frame10, "txtStationID", "2", 840, 360, 495, 270, true);
    label(Frame10, "Label8(3)", tr("功 能 码"), 1560, 360, 855, 255);
    txtFunID = textBox(Frame10, "txtFunID", "3", 2280, 360, 495, 270, true);
    label(Frame10, "Label8(1)", tr("超始地址"), 2880, 360, 855, 255);
    txtStartID = textBox(Frame10, "txtStartID", "0", 3600, 360, 495, 270, true);
    label(Frame10, "Label8(2)", tr("数据长度"), 4320, 360, 735, 255);
    txtDataLength = textBox(Frame10, "txtDataLength", "4", 5040, 360, 495, 270, true);

    // 观察窗
    Frame2 = frame(this, "Frame2", tr("观察窗"), 120, 1080, 6135, 4935);
    PictureShow = place(new QFrame(Frame2), "PictureShow", 0, 360, 6015, 4335);
    PictureShow->setFrameStyle(QFrame::Box | QFrame::Plain);
    PictureShow->setAutoFillBackground(true);
    PictureShow->setVisible(false);
    struct Row {
        int nameIndex;
        const char* name;
        int nameLeft, nameTop, nameWidth, nameHeight;
        int valueTop;
        int unitIndex;
        const char16_t* unit;
        int unitLeft, unitTop, unitWidth;
    };
    const Row rows[4] = {
        {2, QT_TR_NOOP("光 照 度"), 240, 240, 1455, 495, 120, 0, u"LX", 5040, 480, 735},
        {1, QT_TR_NOOP("温     度"), 240, 1200, 1455, 495, 1080, 8, u"℃", 5040, 1320, 495},
        {5, QT_TR_NOOP("湿     度"), 240, 2160, 1695, 615, 2040, 10, u"%RH", 4920, 2160, 975},
        {6, QT_TR_NOOP("风     速"), 240, 3120, 1695, 615, 3000, 3, u"m/S", 4920, 3240, 855},
    };
    for (int k = 0; k < 4; ++k) {
        const Row& r = rows[k];
        QLabel* name = label(PictureShow, QStringLiteral("lblDanWei(%1)").arg(r.nameIndex),
                             tr(r.name), r.nameLeft, r.nameTop, r.nameWidth, r.nameHeight);
        name->setFont(unitFont());
        txtValue[k] = textBox(PictureShow, QStringLiteral("txtValue(%1)").arg(k), "0", 1920,
                              r.valueTop, 2895, 780, true);
        txtValue[k]->setFont(valueFont());
        QLabel* unit =
            redLabel(PictureShow, QStringLiteral("lblDanWei(%1)").arg(r.unitIndex),
                     QString::fromUtf16(r.unit), r.unitLeft, r.unitTop, r.unitWidth, 495);
        unit->setFont(unitFont());
        for (QLabel* l : {name, unit})
            l->setAttribute(Qt::WA_TranslucentBackground);
    }

    // 数据查询操作
    Frame11 = frame(this, "Frame11", tr("数据查询操作"), 120, 6360, 12135, 1215);
    label(Frame11, "Label8(4)", tr("定时时长(ms)"), 960, 480, 1215, 255);
    txtTimerSet = textBox(Frame11, "txtTimerSet", "1000", 2400, 480, 615, 270, false);
    comDoOnce = button(Frame11, "comDoOnce", tr("单次"), 3240, 360, 1680, 600);
    cmdOneM = button(Frame11, "cmdOneM", tr("循环"), 5280, 360, 1920, 600);
    cmdStopOnce = button(Frame11, "cmdStopOnce", tr("停止"), 7440, 360, 1800, 600);
    Command1 = button(Frame11, "Command1", tr("主动上传模式"), 9480, 360, 2400, 600, false);
    for (QPushButton* b : {comDoOnce, cmdOneM, cmdStopOnce, Command1})
        b->setFont(bigButtonFont());

    // 二次开发命令观察窗口
    Frame1 = frame(this, "Frame1", tr("二次开发命令观察窗口"), 120, 7680, 12135, 1695);
    label(Frame1, "Label1", tr("发送命令:"), 120, 240, 855, 255);
    txtCommand = textBox(Frame1, "txtCommand", QString(), 960, 240, 4575, 315, false);
    label(Frame1, "Label7", tr("接收命令:"), 120, 600, 855, 255);
    txtState = place(new QPlainTextEdit(Frame1), "txtState", 960, 600, 10935, 855);
    txtState->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // 串口设置
    Frame5 = frame(this, "Frame5", tr("串口设置"), 6360, 120, 5835, 900);
    label(Frame5, "Label3", tr("串口号"), 120, 240, 615, 255);
    Combo1 = place(new ListBox(Frame5), "Combo1", 720, 240, 1095, 300);
    for (int i = 1; i <= 16; ++i)
        Combo1->addItem(QStringLiteral("COM%1").arg(i));
    Combo1->showText(QStringLiteral("COM4"));
    label(Frame5, "Label5(2)", tr("波特率"), 2040, 240, 615, 255);
    Combo2 = place(new ListBox(Frame5), "Combo2", 2640, 240, 1095, 300);
    Combo2->addItems({"4800", "9600", "14400", "19200"});
    Combo2->showText(QStringLiteral("19200"));
    cmdCom = button(Frame5, "cmdCom", tr("保存设置"), 4080, 240, 1095, 495);

    // 运行状态指示
    Frame6 = frame(this, "Frame6", tr("运行状态指示"), 6360, 1080, 5895, 615);
    Picture2 = place(new QFrame(Frame6), "Picture2", 120, 240, 900, 255);
    Picture2->setFrameStyle(QFrame::NoFrame);
    // Stacked back to front: green, yellow, red; so red shows at launch.
    imgConnected = lampLabel(Picture2, "imgConnected", Lamp::Green, 240, 240);
    ImgYellow = lampLabel(Picture2, "ImgYellow", Lamp::Yellow, 240, 240);
    imgNotConnected = lampLabel(Picture2, "imgNotConnected", Lamp::Red, 225, 240);
    lblErrCounter = label(Frame6, "lblErrCounter", "0", 1200, 240, 855, 255);
    lblErrCounter->setAlignment(Qt::AlignCenter);
    lblErrCounter->setToolTip(tr("误码率"));
    auto* line = new LineWidget(Frame6, QPoint(px(2160), px(240)), QPoint(px(2040), px(480)));
    line->setObjectName(QStringLiteral("Line1"));
    lblCounter = label(Frame6, "lblCounter", "0", 2280, 240, 735, 255);
    lblCounter->setAlignment(Qt::AlignCenter);
    lblCounter->setToolTip(tr("测试统计"));

    // 参数
    Frame7 = frame(this, "Frame7", tr("参数"), 6360, 1800, 5895, 2895);
    label(Frame7, "lblsetValue(0)", tr("量程缩放系数"), 240, 360, 1215, 255);
    txtsetValue[0] = textBox(Frame7, "txtsetValue(0)", "1.0000", 1680, 360, 975, 270, true);
    redLabel(Frame7, "Label2(1)", tr("值范围为：0.2000-5.0000"), 240, 720, 2175, 255);
    cmdREAD[0] = button(Frame7, "cmdREAD(0)", tr("读出"), 3120, 480, 1215, 495);
    cmdSet[0] = button(Frame7, "cmdSet(0)", tr("写入"), 4560, 480, 1215, 495);
    label(Frame7, "lblsetValue(1)", tr("通讯方式"), 240, 1080, 1095, 255);
    txtsetValue[1] = textBox(Frame7, "txtsetValue(1)", "0.00", 1320, 1080, 975, 270, true);
    redLabel(Frame7, "Label2(3)", tr("值范围为：1-查询方式  2-主动上传及查询兼容模式"), 120, 1440,
             2895, 495)
        ->setWordWrap(true);
    cmdREAD[1] = button(Frame7, "cmdREAD(1)", tr("读出"), 3120, 1440, 1215, 495);
    cmdSet[1] = button(Frame7, "cmdSet(1)", tr("设置"), 4560, 1440, 1215, 495);
    label(Frame7, "lblsetValue(2)", tr("主动上传定时间隔"), 240, 2040, 1695, 375);
    txtsetValue[2] = textBox(Frame7, "txtsetValue(2)", "1", 120, 2400, 975, 270, true);
    redLabel(Frame7, "Label2(6)", tr("值范围为：1-65000"), 1200, 2520, 1695, 255);
    cmdREAD[2] = button(Frame7, "cmdREAD(2)", tr("读出"), 3120, 2280, 1215, 495, false);
    cmdSet[2] = button(Frame7, "cmdSet(2)", tr("设置"), 4560, 2280, 1215, 495, false);

    // 设备地址修改操作
    Frame12 = frame(this, "Frame12", tr("设备地址修改操作"), 6360, 4800, 5895, 1455);
    label(Frame12, "Label2(7)", tr("将地址       改为"), 360, 480, 1575, 255);
    txtSetID[0] = textBox(Frame12, "txtSetID(0)", "1", 960, 480, 435, 270, false);
    txtSetID[1] = textBox(Frame12, "txtSetID(1)", "1", 2280, 480, 555, 270, false);
    cmdChangeID = button(Frame12, "cmdChangeID", tr("执行"), 4080, 240, 1215, 495);
    cmdReadAdd = button(Frame12, "cmdReadAdd", tr("读地址"), 4080, 840, 1215, 495);
    redLabel(Frame12, "Label2(13)", tr("地址值范围为：1-35"), 360, 960, 1815, 255);

    Label4 = label(this, "Label4", QString::fromUtf8(branding::kFooter), 120, 9480, 12375, 255);

    strip = new Strip(this);
    strip->setGeometry(0, px(9795), width(), Strip::kHeight);
}

void FrmMain::paintLess() {
    // The green and the yellow lamp cover every pixel of their box with an
    // opaque colour, so raising one (twice a poll) needs nothing under it
    // painted: not the group box with its title, nor the window.
    for (QLabel* lamp : {imgConnected, ImgYellow})
        lamp->setAttribute(Qt::WA_OpaquePaintEvent);
    // The receive dump is replaced or emptied, never edited: no undo history.
    txtState->setUndoRedoEnabled(false);
    // Where a replaced dump's caret goes when the dump takes the focus.
    txtState->installEventFilter(this);
    // The value boxes change colour twice a poll and the counters count: their
    // frames and the group boxes under them come from images painted once,
    // and a value that stays is repainted from the pixels it had before.
    auto* cache = new PaintCache(this);
    for (QLineEdit* box : txtValue)
        cache->cacheRepaints(box);
    for (QLabel* counter : {lblErrCounter, lblCounter}) {
        cache->cacheBackground(counter);
        // A fixed size: a new count asks no layout of the group box.
        counter->setFixedSize(counter->size());
    }
    // The strip's counters change with every batch while polling.
    cache->cacheBackground(strip->label(commands::StripItem::Counters));
}

void FrmMain::wire() {
    using namespace commands;
    auto click = [this](QPushButton* b, std::function<void(Session&)> handler) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { session.run([this, handler] { handler(session); }); });
    };
    click(comDoOnce, singleQuery);
    click(cmdOneM, startPolling);
    click(cmdStopOnce, stopPolling);
    click(Command1, listenForUploads);
    for (int i = 0; i < 3; ++i) {
        click(cmdREAD[i], [i](Session& s) { readParameter(s, i); });
        click(cmdSet[i], [i](Session& s) { writeParameter(s, i); });
    }
    click(cmdChangeID, changeAddress);
    click(cmdReadAdd, queryAddress);
    click(cmdCom, saveSettings);
    connect(Combo1, &ListBox::selected, this, [this] {
        if (portSelected)
            portSelected();
    });
    connect(Combo1, &ListBox::opening, this, [this] {
        if (portListOpening)
            portListOpening();
    });
}

QLineEdit* FrmMain::lineEdit(commands::Field f) const {
    using commands::Field;
    const int i = static_cast<int>(f);
    switch (f) {
    case Field::txtStationID:
        return txtStationID;
    case Field::txtFunID:
        return txtFunID;
    case Field::txtStartID:
        return txtStartID;
    case Field::txtDataLength:
        return txtDataLength;
    case Field::txtValue0:
    case Field::txtValue1:
    case Field::txtValue2:
    case Field::txtValue3:
        return txtValue[static_cast<size_t>(i - static_cast<int>(Field::txtValue0))];
    case Field::txtsetValue0:
    case Field::txtsetValue1:
    case Field::txtsetValue2:
        return txtsetValue[static_cast<size_t>(i - static_cast<int>(Field::txtsetValue0))];
    case Field::txtSetID0:
    case Field::txtSetID1:
        return txtSetID[static_cast<size_t>(i - static_cast<int>(Field::txtSetID0))];
    case Field::txtCommand:
        return txtCommand;
    case Field::txtTimerSet:
        return txtTimerSet;
    case Field::txtState:
    case Field::lblCounter:
    case Field::lblErrCounter:
        break;
    }
    return nullptr;
}

QString FrmMain::text(commands::Field f) const {
    using commands::Field;
    switch (f) {
    case Field::txtState:
        return txtState->toPlainText();
    case Field::lblCounter:
        return lblCounter->text();
    case Field::lblErrCounter:
        return lblErrCounter->text();
    default:
        return lineEdit(f)->text();
    }
}

void FrmMain::setText(commands::Field f, const QString& text) {
    using commands::Field;
    switch (f) {
    case Field::txtState:
        showDump(text);
        break;
    case Field::lblCounter:
        lblCounter->setText(text);
        break;
    case Field::lblErrCounter:
        lblErrCounter->setText(text);
        break;
    default:
        setText(lineEdit(f), text);
        break;
    }
}

void FrmMain::showDump(const QString& text) {
    QTextDocument* doc = txtState->document();
    // An unanswered poll finds the dump already empty.
    if (text.isEmpty() && doc->isEmpty())
        return;
    // One edit of the document in place, as setPlainText() inserts its text
    // into a cleared document, but with no new document layout and no caret
    // placed on the way: only the changed lines are laid out and repainted.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    edit.setPosition(0);
    edit.setPosition(doc->characterCount() - 1, QTextCursor::KeepAnchor);
    if (text.isEmpty())
        edit.removeSelectedText();
    else
        edit.insertText(text);
    edit.endEditBlock();
    // A new text leaves the caret at the start; the insertion moved it to
    // the end. It shows only in a focused dump: placed now there, else when
    // the dump takes the focus.
    if (txtState->hasFocus())
        caretToStart(txtState);
}

void FrmMain::setTextColour(commands::Field f, commands::TextColour colour) {
    if (QLineEdit* box = lineEdit(f))
        setTextColor(box,
                     colour == commands::TextColour::Red ? QColor(Qt::red) : QColor(Qt::black));
}

void FrmMain::raise(commands::Indicator i) {
    switch (i) {
    case commands::Indicator::imgConnected:
        imgConnected->raise();
        break;
    case commands::Indicator::ImgYellow:
        ImgYellow->raise();
        break;
    case commands::Indicator::imgNotConnected:
        imgNotConnected->raise();
        break;
    }
}

QString FrmMain::itemText(commands::List l, int i) const {
    const ListBox* box = list(l);
    return i >= 0 && i < box->count() ? box->itemText(i) : QString();
}

void FrmMain::setPortTips(const QStringList& tips) {
    for (int i = 0; i < Combo1->count() && i < tips.size(); ++i)
        Combo1->setItemData(i, tips[i], Qt::ToolTipRole);
}

void FrmMain::setText(QLineEdit* box, const QString& text) {
    if (box->text() != text)
        box->setText(text);
}

void FrmMain::setTextColor(QLineEdit* box, const QColor& colour) {
    if (box->palette().color(QPalette::Text) == colour)
        return;
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, colour);
    box->setPalette(pal);
}

QColor FrmMain::textColor(const QLineEdit* box) {
    return box->palette().color(QPalette::Text);
}

QLabel* FrmMain::frontImage() const {
    const QObjectList& stack = Picture2->children();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (auto* img = qobject_cast<QLabel*>(*it))
            return img;
    }
    return nullptr;
}

void FrmMain::showPortReason(const QString& reason) {
    const QString tip = lampTip();
    imgNotConnected->setToolTip(reason.isEmpty() ? tip : tip + u'\n' + reason);
    Combo1->setToolTip(reason);
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtState && event->type() == QEvent::FocusIn)
        caretToStart(txtState);
    return QWidget::eventFilter(watched, event);
}

void FrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (strip)
        strip->resize(width(), Strip::kHeight);
}

void FrmMain::closeEvent(QCloseEvent* event) {
    session.close();
    event->accept();
}

} // namespace ui
