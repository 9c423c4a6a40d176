// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "branding.h"
#include "core/channels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <span>
#include <string_view>

class QComboBox;
class QWidget;

namespace ui::layout {

// The main window's fixed area as data: every control's kind, place and
// size, its text and its face, in the order the controls are made (a later
// control lies over an earlier one of the same parent). The window builds its
// controls from it, and so does bench/fair_window, the same controls with no
// logic behind them. The rows of the value panel come from the channel table,
// one a channel, each at its place in kValueRows.

// Places and sizes are in twips, 15 to a pixel at 96 dots per inch.
constexpr int px(int twips) {
    return twips / 15;
}
// The fixed area, the strip below it not included.
constexpr int kWidthTwips = 12510;
constexpr int kHeightTwips = 9795;

enum class Kind {
    Frame,    // QGroupBox with its caption
    Panel,    // QFrame
    Label,    // QLabel
    RedLabel, // QLabel in red
    TextBox,  // QLineEdit holding its text
    Button,   // QPushButton, never the default button
    List,     // editable QComboBox; its entries are those `items` names
    GreenLamp,
    YellowLamp,
    RedLamp, // QLabel with the lamp's picture, scaled to its box
    Line,    // a one-pixel black line from (left, top) to (width, height)
    Dump,    // QPlainTextEdit with its vertical scroll bar always shown
};

enum class Face { Window, Unit, Value, BigButton };

enum Flag : unsigned {
    Centred = 1,     // text centred in its box
    Disabled = 2,    // a button greyed out
    WordWrap = 4,    // a label broken into lines
    Translucent = 8, // a label painted over its parent's background
    Boxed = 16,      // a panel with a plain one-pixel frame, filled with the window colour
    Hidden = 32,     // a panel hidden until told to show
};

// Where a list's entries come from: core's port count and rate table.
enum class ListItems { None, Ports, Rates };

struct Control {
    Kind kind;
    const char* name;
    const char* parent; // the name of a frame or panel; nullptr: the window
    // Translated in the window's context ("ui::FrmMain"); a text that is not
    // in the translation comes out as it is. nullptr: `plainText`.
    const char* text;
    int left, top, width, height;
    Face face = Face::Window;
    unsigned flags = 0;
    ListItems items = ListItems::None; // a list's entries
    QStringView plainText = {};        // shown as it is (a channel's unit)
};

// A place in twips within a control's parent.
struct Box {
    int left, top, width, height;
    constexpr bool within(int parentWidth, int parentHeight) const {
        return left >= 0 && top >= 0 && width > 0 && height > 0 && left + width <= parentWidth &&
               top + height <= parentHeight;
    }
    constexpr bool overlaps(const Box& o) const {
        return left < o.left + o.width && o.left < left + width && top < o.top + o.height &&
               o.top < top + height;
    }
};

// The value panel of 观察窗, hidden until the first query.
inline constexpr Box kValuePanel = {0, 360, 6015, 4335};

// A channel's row of the value panel: its caption (the channel's caption),
// its value box txtValue(k) and its unit (the channel's unit) in red, each
// with its control name and its place in the panel. Row k shows channel k of
// core::kChannels.
struct ValueRow {
    const char* captionName;
    Box caption;
    const char* valueName;
    Box value;
    const char* unitName;
    Box unit;
};

// clang-format off
inline constexpr ValueRow kValueRows[] = {
    // caption                              value box                              unit
    {"lblDanWei(2)", {240, 240, 1455, 495},  "txtValue(0)", {1920, 120, 2895, 780},  "lblDanWei(0)", {5040, 480, 735, 495}},
    {"lblDanWei(1)", {240, 1200, 1455, 495}, "txtValue(1)", {1920, 1080, 2895, 780}, "lblDanWei(8)", {5040, 1320, 495, 495}},
    {"lblDanWei(5)", {240, 2160, 1695, 615}, "txtValue(2)", {1920, 2040, 2895, 780}, "lblDanWei(10)", {4920, 2160, 975, 495}},
    {"lblDanWei(6)", {240, 3120, 1695, 615}, "txtValue(3)", {1920, 3000, 2895, 780}, "lblDanWei(3)", {4920, 3240, 855, 495}},
};
// clang-format on

static_assert(std::size(kValueRows) == core::kChannels.size(),
              "the value panel has a row per channel: give each channel of core::kChannels its "
              "row in kValueRows, and no row more");

namespace detail {

// Whether `name` is `stem` followed by "(index)", as the members of a control
// array are named.
constexpr bool isMember(std::string_view name, std::string_view stem, std::size_t index) {
    if (!name.starts_with(stem) || !name.ends_with(')'))
        return false;
    name.remove_prefix(stem.size());
    name.remove_suffix(1);
    if (name.size() < 2 || name.front() != '(')
        return false;
    name.remove_prefix(1);
    std::size_t n = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + std::size_t(c - '0');
    }
    return n == index && (name.size() == 1 || name.front() != '0');
}

constexpr bool rowsFitThePanel() {
    for (std::size_t k = 0; k < std::size(kValueRows); ++k) {
        const ValueRow& r = kValueRows[k];
        if (!isMember(r.valueName, "txtValue", k))
            return false;
        for (const Box& b : {r.caption, r.value, r.unit})
            if (!b.within(kValuePanel.width, kValuePanel.height))
                return false;
        for (std::size_t j = 0; j < k; ++j)
            if (kValueRows[j].value.overlaps(r.value))
                return false;
    }
    return true;
}
static_assert(rowsFitThePanel(), "row k's value box is txtValue(k); every caption, value box and "
                                 "unit lies inside the value panel, no two value boxes overlap");

// The register count's default text: every channel.
inline constexpr auto kCountText = [] {
    static_assert(core::kValueBoxes > 0 && core::kValueBoxes < 100);
    std::array<char, 3> text{};
    if (core::kValueBoxes >= 10) {
        text[0] = char('0' + core::kValueBoxes / 10);
        text[1] = char('0' + core::kValueBoxes % 10);
    } else {
        text[0] = char('0' + core::kValueBoxes);
    }
    return text;
}();

using enum Kind;
using enum Face;

inline constexpr Control kBeforeValues[] = {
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
    {TextBox, "txtDataLength", "Frame10", kCountText.data(), 5040, 360, 495, 270, Window, Centred},

    // 观察窗: the value panel; its rows follow it, one a channel.
    {Frame, "Frame2", nullptr, QT_TRANSLATE_NOOP("ui::FrmMain", "观察窗"), 120, 1080, 6135, 4935},
    {Panel, "PictureShow", "Frame2", "", kValuePanel.left, kValuePanel.top, kValuePanel.width,
     kValuePanel.height, Window, Boxed | Hidden},
};

inline constexpr Control kAfterValues[] = {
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

// The table in the order the controls are made: the window's controls up to
// the value panel, each row's caption, value box and unit, then the rest.
constexpr auto allControls() {
    constexpr std::size_t before = std::size(kBeforeValues);
    constexpr std::size_t values = 3 * std::size(kValueRows);
    std::array<Control, before + values + std::size(kAfterValues)> all{};
    std::size_t n = 0;
    for (const Control& c : kBeforeValues)
        all[n++] = c;
    for (std::size_t k = 0; k < std::size(kValueRows); ++k) {
        const ValueRow& r = kValueRows[k];
        const core::Channel& channel = core::kChannels[k];
        all[n++] = {Label,          r.captionName, "PictureShow",   channel.caption,
                    r.caption.left, r.caption.top, r.caption.width, r.caption.height,
                    Unit,           Translucent};
        all[n++] = {TextBox,     r.valueName,   "PictureShow",  "0",   r.value.left,
                    r.value.top, r.value.width, r.value.height, Value, Centred};
        all[n++] = {RedLabel,    r.unitName,  "PictureShow",   nullptr,
                    r.unit.left, r.unit.top,  r.unit.width,    r.unit.height,
                    Unit,        Translucent, ListItems::None, channel.unit};
    }
    for (const Control& c : kAfterValues)
        all[n++] = c;
    return all;
}

// Every name once; every parent a frame or a panel made before its child.
constexpr bool parentsComeFirst(std::span<const Control> all) {
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string_view name = all[i].name;
        bool parentMade = !all[i].parent;
        for (std::size_t j = 0; j < i; ++j) {
            if (name == all[j].name)
                return false;
            if (all[i].parent && std::string_view(all[i].parent) == all[j].name)
                parentMade = all[j].kind == Frame || all[j].kind == Panel;
        }
        if (!parentMade)
            return false;
    }
    return true;
}

} // namespace detail

inline constexpr auto kControls = detail::allControls();
static_assert(detail::parentsComeFirst(kControls),
              "every control's name once, its parent a frame or panel made before it");

std::span<const Control> controls();

// The window's title, colours and font, its size with `belowHeight` pixels
// more under the fixed area.
void prepareWindow(QWidget* window, int belowHeight);

// Makes every control on `window` with Qt's plain widgets, `makeList` giving
// the lists (the window's own list class). Returns them by name.
QHash<QString, QWidget*> build(QWidget* window,
                               const std::function<QComboBox*(QWidget* parent)>& makeList);

} // namespace ui::layout
