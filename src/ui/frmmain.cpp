#include "frmmain.h"

#include "commands/address.h"
#include "commands/handlers.h"
#include "commands/measurement.h"
#include "commands/parameters.h"
#include "commands/startup.h"
#include "layout.h"
#include "paintcache.h"
#include "strip.h"
#include "workbench.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <type_traits>

namespace ui {

namespace {

void caretToStart(QPlainTextEdit* edit) {
    const QTextCursor caret = edit->textCursor();
    if (caret.position() != 0 || caret.hasSelection())
        edit->moveCursor(QTextCursor::Start);
}

// Whether a control of kind `k` is made as a W.
template <typename W> constexpr bool makes(layout::Kind k) {
    using enum layout::Kind;
    if constexpr (std::is_same_v<W, QGroupBox>)
        return k == Frame;
    else if constexpr (std::is_same_v<W, QFrame>)
        return k == Panel;
    else if constexpr (std::is_same_v<W, QLabel>)
        return k == Label || k == RedLabel || k == GreenLamp || k == YellowLamp || k == RedLamp;
    else if constexpr (std::is_same_v<W, QLineEdit>)
        return k == TextBox;
    else if constexpr (std::is_same_v<W, QPushButton>)
        return k == Button;
    else if constexpr (std::is_same_v<W, ListBox>)
        return k == List;
    else if constexpr (std::is_same_v<W, QPlainTextEdit>)
        return k == Dump;
    else
        return false;
}

// A control's name, checked at compile time: the layout makes a W of that
// name. A name the layout lacks does not compile.
template <typename W> struct ControlName {
    consteval ControlName(const char* n) : name(n) {
        // Compared by name, not by a pointer into the table: a sanitizer's
        // null checks make a pointer comparison no constant expression.
        bool made = false;
        for (const layout::Control& c : layout::kControls)
            made = made || (std::string_view(n) == c.name && makes<W>(c.kind));
        if (!made)
            throw "the layout makes no control of this name and kind";
    }
    const char* name;
};

// The stem of a control array's names, checked at compile time: the layout
// makes a W named stem(i) for each i below N.
template <typename W, std::size_t N> struct MemberNames {
    consteval MemberNames(const char* s) : stem(s) {
        for (std::size_t i = 0; i < N; ++i) {
            bool made = false;
            for (const layout::Control& c : layout::kControls)
                made = made || (layout::detail::isMember(c.name, s, i) && makes<W>(c.kind));
            if (!made)
                throw "the layout makes no control of this array's name and kind";
        }
    }
    const char* stem;
};

QString lampTip() {
    return QCoreApplication::translate("ui::FrmMain", "数据采集通讯状态指示");
}

} // namespace

FrmMain::FrmMain(serial::SerialControl& comm, MessageBoxes& messageBoxes, QString dir,
                 QString settingsDir, const serial::PortMap* ports, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_engine(comm),
      m_session(*this, m_engine.addClient(), messageBoxes, std::move(dir), std::move(settingsDir)) {
    m_session.setLineEngine(&m_engine);
    m_session.setPortMap(ports);
    setObjectName(QStringLiteral("frmMain"));
    build();
    paintLess();
    wire();
    m_workbench = std::make_unique<Workbench>(m_session, m_engine, *m_strip, *this);
}

FrmMain::~FrmMain() = default;

void FrmMain::load() {
    m_workbench->loadLine();
    m_session.load();
    m_workbench->load();
}

void FrmMain::build() {
    // The fixed client area, and the strip below it.
    layout::prepareWindow(this, Strip::kHeight);
    const QHash<QString, QWidget*> made =
        layout::build(this, [](QWidget* parent) { return new ListBox(parent); });
    // The names are checked against the layout as the window compiles, so
    // each lookup finds its control.
    auto get = [&made]<typename W>(W*& member, std::type_identity_t<ControlName<W>> name) {
        member = qobject_cast<W*>(made.value(QString::fromLatin1(name.name)));
    };
    auto getEach = [&made]<typename W, std::size_t N>(
                       std::array<W*, N>& members, std::type_identity_t<MemberNames<W, N>> names) {
        for (std::size_t i = 0; i < N; ++i)
            members[i] = qobject_cast<W*>(
                made.value(QStringLiteral("%1(%2)").arg(QLatin1String(names.stem)).arg(i)));
    };
    get(Frame10, "Frame10");
    get(txtStationID, "txtStationID");
    get(txtFunID, "txtFunID");
    get(txtStartID, "txtStartID");
    get(txtDataLength, "txtDataLength");
    get(Frame2, "Frame2");
    get(PictureShow, "PictureShow");
    getEach(txtValue, "txtValue");
    get(Frame5, "Frame5");
    get(Combo1, "Combo1");
    get(Combo2, "Combo2");
    get(cmdCom, "cmdCom");
    get(Frame6, "Frame6");
    get(Picture2, "Picture2");
    get(imgNotConnected, "imgNotConnected");
    get(ImgYellow, "ImgYellow");
    get(imgConnected, "imgConnected");
    get(lblErrCounter, "lblErrCounter");
    get(lblCounter, "lblCounter");
    get(Frame7, "Frame7");
    getEach(txtsetValue, "txtsetValue");
    getEach(cmdREAD, "cmdREAD");
    getEach(cmdSet, "cmdSet");
    get(Frame12, "Frame12");
    getEach(txtSetID, "txtSetID");
    get(cmdChangeID, "cmdChangeID");
    get(cmdReadAdd, "cmdReadAdd");
    get(Frame11, "Frame11");
    get(txtTimerSet, "txtTimerSet");
    get(comDoOnce, "comDoOnce");
    get(cmdOneM, "cmdOneM");
    get(cmdStopOnce, "cmdStopOnce");
    get(Command1, "Command1");
    get(Frame1, "Frame1");
    get(txtCommand, "txtCommand");
    get(txtState, "txtState");
    get(Label4, "Label4");

    for (QLabel* lamp : {imgConnected, ImgYellow, imgNotConnected})
        lamp->setToolTip(lampTip());
    lblErrCounter->setToolTip(tr("误码率"));
    lblCounter->setToolTip(tr("测试统计"));

    m_strip = new Strip(this);
    m_strip->setGeometry(0, layout::px(layout::kHeightTwips), width(), Strip::kHeight);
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
    cache->cacheBackground(m_strip->label(commands::StripItem::Counters));
}

void FrmMain::wire() {
    using namespace commands;
    installHandlers(m_session);
    // The handlers read the fields from the field store: each line edit tells
    // it every text it takes, typed or set in code.
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
        if (QLineEdit* box = lineEdit(f)) {
            fieldChanged(f, box->text());
            connect(box, &QLineEdit::textChanged, this,
                    [this, f](const QString& text) { fieldChanged(f, text); });
        }
    }
    auto click = [this](QPushButton* b, std::function<void(Session&)> handler) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { m_session.run([this, handler] { handler(m_session); }); });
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
    const int firstValue = static_cast<int>(Field::txtValue0);
    if (i >= firstValue && i < firstValue + core::kValueBoxes)
        return txtValue[static_cast<size_t>(i - firstValue)];
    switch (f) {
    case Field::txtStationID:
        return txtStationID;
    case Field::txtFunID:
        return txtFunID;
    case Field::txtStartID:
        return txtStartID;
    case Field::txtDataLength:
        return txtDataLength;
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
    case Field::txtValue0: // the value boxes: above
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
    if (m_strip)
        m_strip->resize(width(), Strip::kHeight);
}

void FrmMain::closeEvent(QCloseEvent* event) {
    m_session.close();
    event->accept();
}

} // namespace ui
