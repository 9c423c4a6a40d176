// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout.h"

#include "branding.h"
#include "core/channels.h"
#include "fonts.h"
#include "lamps.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ui::layout {

namespace {

using enum Kind;
using enum Face;

const Control kControls[] = {
    // MODBUS设置
    {Frame, "Frame10", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "MODBUS设置"), 120, 120, 6015,
     735},
    {Label, "Label8(0)", "Frame10", QT_TRANSLATE_NOOP("ui::FrmMain", "设备地址"), 120, 360, 855,
     255},
    {TextBox, "txtStationID", "Frame10", "2", 840, 360, 495, 270, Window, Centred},
    {Label, "Label8(3)", "Frame10", QT_TRANSLATE_NOOP("ui::FrmMain", "功 能 码"), 1560, 360, 855,
     255},
    {TextBox, "txtFunID", "Frame10", "3", 2280, 360, 495, 270, Window, Centred},
    {Label, "Label8(1)", "Frame10", QT_TRANSLATE_NOOP("ui::FrmMain", "超始地址"), 2880, 360, 855,
     255},
    {TextBox, "txtStartID", "Frame10", "0", 3600, 360, 495, 270, Window, Centred},
    {Label, "Label8(2)", "Frame10", QT_TRANSLATE_NOOP("ui::FrmMain", "数据长度"), 4320, 360, 735,
     255},
    {TextBox, "txtDataLength", "Frame10", "4", 5040, 360, 495, 270, Window, Centred},

    // 观察窗: a name, its value and its unit on each row.
    {Frame, "Frame2", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "观察窗"), 120, 1080, 6135, 4935},
    {Panel, "PictureShow", "Frame2", "", 0, 360, 6015, 4335, Window, Boxed | Hidden},
    {Label, "lblDanWei(2)", "PictureShow", QT_TRANSLATE_NOOP("ui::FrmMain", "光 照 度"), 240, 240,
     1455, 495, Unit, Translucent},
    {TextBox, "txtValue(0)", "PictureShow", "0", 1920, 120, 2895, 780, Value, Centred},
    {RedLabel, "lblDanWei(0)", "PictureShow", "LX", 5040, 480, 735, 495, Unit, Translucent},
    {Label, "lblDanWei(1)", "PictureShow", QT_TRANSLATE_NOOP("ui::FrmMain", "温     度"), 240, 1200,
     1455, 495, Unit, Translucent},
    {TextBox, "txtValue(1)", "PictureShow", "0", 1920, 1080, 2895, 780, Value, Centred},
    {RedLabel, "lblDanWei(8)", "PictureShow", "℃", 5040, 1320, 495, 495, Unit, Translucent},
    {Label, "lblDanWei(5)", "PictureShow", QT_TRANSLATE_NOOP("ui::FrmMain", "湿     度"), 240, 2160,
     1695, 615, Unit, Translucent},
    {TextBox, "txtValue(2)", "PictureShow", "0", 1920, 2040, 2895, 780, Value, Centred},
    {RedLabel, "lblDanWei(10)", "PictureShow", "%RH", 4920, 2160, 975, 495, Unit, Translucent},
    {Label, "lblDanWei(6)", "PictureShow", QT_TRANSLATE_NOOP("ui::FrmMain", "风     速"), 240, 3120,
     1695, 615, Unit, Translucent},
    {TextBox, "txtValue(3)", "PictureShow", "0", 1920, 3000, 2895, 780, Value, Centred},
    {RedLabel, "lblDanWei(3)", "PictureShow", "m/S", 4920, 3240, 855, 495, Unit, Translucent},

    // 数据查询操作
    {Frame, "Frame11", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "数据查询操作"), 120, 6360, 12135,
     1215},
    {Label, "Label8(4)", "Frame11", QT_TRANSLATE_NOOP("ui::FrmMain", "定时时长(ms)"), 960, 480,
     1215, 255},
    {TextBox, "txtTimerSet", "Frame11", "1000", 2400, 480, 615, 270},
    {Button, "comDoOnce", "Frame11", QT_TRANSLATE_NOOP("ui::FrmMain", "单次"), 3240, 360, 1680, 600,
     BigButton},
    {Button, "cmdOneM", "Frame11", QT_TRANSLATE_NOOP("ui::FrmMain", "循环"), 5280, 360, 1920, 600,
     BigButton},
    {Button, "cmdStopOnce", "Frame11", QT_TRANSLATE_NOOP("ui::FrmMain", "停止"), 7440, 360, 1800,
     600, BigButton},
    {Button, "Command1", "Frame11", QT_TRANSLATE_NOOP("ui::FrmMain", "主动上传模式"), 9480, 360,
     2400, 600, BigButton, Disabled},

    // 二次开发命令观察窗口
    {Frame, "Frame1", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "二次开发命令观察窗口"), 120, 7680,
     12135, 1695},
    {Label, "Label1", "Frame1", QT_TRANSLATE_NOOP("ui::FrmMain", "发送命令:"), 120, 240, 855, 255},
    {TextBox, "txtCommand", "Frame1", "", 960, 240, 4575, 315},
    {Label, "Label7", "Frame1", QT_TRANSLATE_NOOP("ui::FrmMain", "接收命令:"), 120, 600, 855, 255},
    {Dump, "txtState", "Frame1", "", 960, 600, 10935, 855},

    // 串口设置
    {Frame, "Frame5", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "串口设置"), 6360, 120, 5835, 900},
    {Label, "Label3", "Frame5", QT_TRANSLATE_NOOP("ui::FrmMain", "串口号"), 120, 240, 615, 255},
    {List, "Combo1", "Frame5", "COM4", 720, 240, 1095, 300, Window, 0, ListItems::Ports},
    {Label, "Label5(2)", "Frame5", QT_TRANSLATE_NOOP("ui::FrmMain", "波特率"), 2040, 240, 615, 255},
    {List, "Combo2", "Frame5", "19200", 2640, 240, 1095, 300, Window, 0, ListItems::Rates},
    {Button, "cmdCom", "Frame5", QT_TRANSLATE_NOOP("ui::FrmMain", "保存设置"), 4080, 240, 1095,
     495},

    // 运行状态指示: the lamps stacked back to front, green, yellow, red, so
    // that red shows at launch; the two counters with a slanted line between.
    {Frame, "Frame6", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "运行状态指示"), 6360, 1080, 5895,
     615},
    {Panel, "Picture2", "Frame6", "", 120, 240, 900, 255},
    {GreenLamp, "imgConnected", "Picture2", "", 360, 0, 240, 240},
    {YellowLamp, "ImgYellow", "Picture2", "", 360, 0, 240, 240},
    {RedLamp, "imgNotConnected", "Picture2", "", 360, 0, 225, 240},
    {Label, "lblErrCounter", "Frame6", "0", 1200, 240, 855, 255, Window, Centred},
    {Line, "Line1", "Frame6", "", 2160, 240, 2040, 480},
    {Label, "lblCounter", "Frame6", "0", 2280, 240, 735, 255, Window, Centred},

    // 参数
    {Frame, "Frame7", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "参数"), 6360, 1800, 5895, 2895},
    {Label, "lblsetValue(0)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "量程缩放系数"), 240, 360,
     1215, 255},
    {TextBox, "txtsetValue(0)", "Frame7", "1.0000", 1680, 360, 975, 270, Window, Centred},
    {RedLabel, "Label2(1)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "值范围为：0.2000-5.0000"),
     240, 720, 2175, 255},
    {Button, "cmdREAD(0)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "读出"), 3120, 480, 1215,
     495},
    {Button, "cmdSet(0)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "写入"), 4560, 480, 1215, 495},
    {Label, "lblsetValue(1)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "通讯方式"), 240, 1080,
     1095, 255},
    {TextBox, "txtsetValue(1)", "Frame7", "0.00", 1320, 1080, 975, 270, Window, Centred},
    {RedLabel, "Label2(3)", "Frame7",
     QT_TRANSLATE_NOOP("ui::FrmMain", "值范围为：1-查询方式  2-主动上传及查询兼容模式"), 120, 1440,
     2895, 495, Window, WordWrap},
    {Button, "cmdREAD(1)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "读出"), 3120, 1440, 1215,
     495},
    {Button, "cmdSet(1)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "设置"), 4560, 1440, 1215,
     495},
    {Label, "lblsetValue(2)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "主动上传定时间隔"), 240,
     2040, 1695, 375},
    {TextBox, "txtsetValue(2)", "Frame7", "1", 120, 2400, 975, 270, Window, Centred},
    {RedLabel, "Label2(6)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "值范围为：1-65000"), 1200,
     2520, 1695, 255},
    {Button, "cmdREAD(2)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "读出"), 3120, 2280, 1215,
     495, Window, Disabled},
    {Button, "cmdSet(2)", "Frame7", QT_TRANSLATE_NOOP("ui::FrmMain", "设置"), 4560, 2280, 1215, 495,
     Window, Disabled},

    // 设备地址修改操作
    {Frame, "Frame12", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "设备地址修改操作"), 6360, 4800,
     5895, 1455},
    {Label, "Label2(7)", "Frame12", QT_TRANSLATE_NOOP("ui::FrmMain", "将地址       改为"), 360, 480,
     1575, 255},
    {TextBox, "txtSetID(0)", "Frame12", "1", 960, 480, 435, 270},
    {TextBox, "txtSetID(1)", "Frame12", "1", 2280, 480, 555, 270},
    {Button, "cmdChangeID", "Frame12", QT_TRANSLATE_NOOP("ui::FrmMain", "执行"), 4080, 240, 1215,
     495},
    {Button, "cmdReadAdd", "Frame12", QT_TRANSLATE_NOOP("ui::FrmMain", "读地址"), 4080, 840, 1215,
     495},
    {RedLabel, "Label2(13)", "Frame12", QT_TRANSLATE_NOOP("ui::FrmMain", "地址值范围为：1-35"), 360,
     960, 1815, 255},

    {Label, "Label4", nullptr, branding::kFooter, 120, 9480, 12375, 255},
};

const QColor kLightGrey(224, 224, 224);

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

QLabel* lamp(QWidget* parent, Lamp which) {
    auto* img = new QLabel(parent);
    img->setPixmap(QPixmap::fromImage(lampImage(which)));
    img->setScaledContents(true);
    return img;
}

QWidget* make(const Control& c, const QString& text, QWidget* parent,
              const std::function<QComboBox*(QWidget*)>& makeList) {
    const bool centred = c.flags & Centred;
    switch (c.kind) {
    case Frame:
        return new QGroupBox(text, parent);
    case Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle((c.flags & Boxed) ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        if (c.flags & Boxed)
            panel->setAutoFillBackground(true);
        return panel;
    }
    case Label:
    case RedLabel: {
        auto* label = new QLabel(text, parent);
        if (c.kind == RedLabel) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, Qt::red);
            label->setPalette(pal);
        }
        if (centred)
            label->setAlignment(Qt::AlignCenter);
        if (c.flags & WordWrap)
            label->setWordWrap(true);
        if (c.flags & Translucent)
            label->setAttribute(Qt::WA_TranslucentBackground);
        return label;
    }
    case TextBox: {
        auto* box = new QLineEdit(text, parent);
        if (centred)
            box->setAlignment(Qt::AlignCenter);
        return box;
    }
    case Button: {
        auto* button = new QPushButton(text, parent);
        button->setEnabled(!(c.flags & Disabled));
        button->setAutoDefault(false);
        return button;
    }
    case List: {
        QComboBox* list = makeList(parent);
        if (c.items == ListItems::Ports)
            for (int n = 1; n <= core::kPortCount; ++n)
                list->addItem(QStringLiteral("COM%1").arg(n));
        else if (c.items == ListItems::Rates)
            for (int rate : core::kLineRates)
                list->addItem(QString::number(rate));
        list->setCurrentIndex(-1);
        list->setEditText(text);
        return list;
    }
    case GreenLamp:
        return lamp(parent, Lamp::Green);
    case YellowLamp:
        return lamp(parent, Lamp::Yellow);
    case RedLamp:
        return lamp(parent, Lamp::Red);
    case Line:
        return new LineWidget(parent, QPoint(px(c.left), px(c.top)),
                              QPoint(px(c.width), px(c.height)));
    case Dump: {
        auto* dump = new QPlainTextEdit(parent);
        dump->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return dump;
    }
    }
    return nullptr;
}

QFont faceFont(Face face) {
    switch (face) {
    case Unit:
        return unitFont();
    case Value:
        return valueFont();
    case BigButton:
        return bigButtonFont();
    case Window:
        break;
    }
    return defaultFont();
}

} // namespace

std::span<const Control> controls() {
    return kControls;
}

void prepareWindow(QWidget* window, int belowHeight) {
    window->setWindowTitle(
        QCoreApplication::translate("ui::FrmMain", "TX8812光照度风速及温湿茺传感器工具软件") +
        u'-' + QString::fromUtf8(branding::kCaptionTail));
    window->resize(px(kWidthTwips), px(kHeightTwips) + belowHeight);
    window->setFont(defaultFont());
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, kLightGrey);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

QHash<QString, QWidget*> build(QWidget* window,
                               const std::function<QComboBox*(QWidget* parent)>& makeList) {
    QHash<QString, QWidget*> made;
    made.reserve(static_cast<qsizetype>(std::size(kControls)));
    for (const Control& c : kControls) {
        QWidget* parent = c.parent ? made.value(QString::fromLatin1(c.parent)) : window;
        Q_ASSERT(parent);
        const QString text = QCoreApplication::translate("ui::FrmMain", c.text);
        QWidget* w = make(c, text, parent, makeList);
        w->setObjectName(QString::fromLatin1(c.name));
        if (c.kind != Line)
            w->setGeometry(px(c.left), px(c.top), px(c.width), px(c.height));
        if (c.face != Window)
            w->setFont(faceFont(c.face));
        if (c.flags & Hidden)
            w->setVisible(false);
        made.insert(w->objectName(), w);
    }
    return made;
}

} // namespace ui::layout
