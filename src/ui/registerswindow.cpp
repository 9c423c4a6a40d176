// SPDX-License-Identifier: GPL-3.0-or-later
#include "registerswindow.h"

#include "desk.h"

#include "core/frames.h"
#include "core/modbus.h"
#include "core/verdict.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// The longest frame on the line less its CRC.
constexpr qsizetype kLongestRawFrame = 254;
// Register and bit addresses are 16 bits wide in Modbus, so request() holds both the first and the
// last address of a read to this limit.
constexpr int kHighestRegister = 0xFFFF;

QPushButton* button(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setToolTip(tip);
    return b;
}

// Bytes as upper-case pairs with spaces between them, so the bytes 1 and 10 read "01 0A". The
// frame sent, its CRC and the raw reply go through here and can be compared by eye.
QString hexText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The types in the order of the type list.
constexpr core::ValueType kTypes[] = {
    core::ValueType::U16, core::ValueType::S16, core::ValueType::U32,  core::ValueType::S32,
    core::ValueType::F32, core::ValueType::Hex, core::ValueType::Bits,
};

} // namespace

// The master and the desk are kept by reference and must outlive the window. The fields get their
// first values before anything is connected, so none of those settings runs a slot; the closing
// call of showFunction() then does by hand what a change of function would have done.
RegistersWindow::RegistersWindow(commands::RegisterMaster& master, Desk& desk, QWidget* parent)
    : QWidget(parent), m_master(master), m_desk(desk) {
    setObjectName(QStringLiteral("registersWindow"));
    setWindowTitle(tr("寄存器"));
    setAccessibleName(windowTitle());

    m_station = new QSpinBox(this);
    m_station->setRange(core::kLowestStation, core::kHighestStation);
    m_station->setAccessibleName(tr("站号"));
    m_station->setToolTip(tr("读写的站号（1–247）"));
    m_function = new QComboBox(this);
    m_function->addItems(
        {tr("01 读线圈"), tr("02 读离散输入"), tr("03 读保持寄存器"), tr("04 读输入寄存器")});
    // Index 2 is function 03; request() turns an index into a function code by adding one, so the
    // entries must stay in the order of their codes.
    m_function->setCurrentIndex(2);
    m_function->setAccessibleName(tr("功能码"));
    m_start = new QLineEdit(QStringLiteral("0"), this);
    m_start->setAccessibleName(tr("起始地址"));
    m_start->setToolTip(tr("起始寄存器或线圈，十进制或 0x 开头的十六进制（0–65535）"));
    m_count = new QSpinBox(this);
    // The value fits the spin box's default range of 0 to 99. The range that belongs to the
    // function is set by showFunction() at the end of the constructor.
    m_count->setValue(7);
    m_count->setAccessibleName(tr("数量"));
    m_count->setToolTip(tr("读取的寄存器或位的个数"));
    m_type = new QComboBox(this);
    // Filled from kTypes so that an index in the list is also the index request() looks up there.
    for (core::ValueType t : kTypes)
        m_type->addItem(core::valueTypeName(t));
    m_type->setAccessibleName(tr("数据类型"));
    m_type->setToolTip(tr("寄存器值的显示类型；32 位类型占两个寄存器"));
    m_order = new QComboBox(this);
    m_order->addItems({tr("高字在前"), tr("低字在前")});
    m_order->setAccessibleName(tr("字序"));
    m_order->setToolTip(tr("32 位值的两个寄存器中哪个在前"));
    m_interval = new QSpinBox(this);
    m_interval->setRange(50, 3'600'000);
    m_interval->setValue(1000);
    m_interval->setSuffix(QStringLiteral(" ms"));
    m_interval->setAccessibleName(tr("轮询间隔"));

    m_read = button(this, tr("读取"), tr("读取一次"));
    m_poll = button(this, tr("轮询"), tr("按间隔反复读取，直到停止"));
    m_stop = button(this, tr("停止"), tr("停止轮询"));
    // The button comes alive in showBusy(), when the master reports that polling has begun.
    m_stop->setEnabled(false);

    auto* what = new QFormLayout;
    auto* first = new QHBoxLayout;
    first->addWidget(m_station);
    first->addWidget(new QLabel(tr("功能码"), this));
    first->addWidget(m_function, 1);
    what->addRow(tr("站号"), first);
    auto* range = new QHBoxLayout;
    range->addWidget(m_start);
    range->addWidget(new QLabel(tr("数量"), this));
    range->addWidget(m_count);
    what->addRow(tr("起始地址"), range);
    auto* type = new QHBoxLayout;
    type->addWidget(m_type);
    type->addWidget(new QLabel(tr("字序"), this));
    type->addWidget(m_order, 1);
    what->addRow(tr("数据类型"), type);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_read);
    actions->addWidget(m_poll);
    actions->addWidget(new QLabel(tr("间隔"), this));
    actions->addWidget(m_interval);
    actions->addWidget(m_stop);
    actions->addStretch(1);

    m_table = new QTableWidget(0, kColumns, this);
    m_table->setAccessibleName(tr("寄存器值"));
    m_table->setHorizontalHeaderLabels(
        {tr("地址"), tr("原始值"), tr("值"), tr("名称"), tr("换算值"), tr("单位")});
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    m_table->setToolTip(tr("双击“值”一栏修改，确认后写入设备"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("registersState"));
    m_state->setAccessibleName(tr("读写结果"));

    m_raw = new QLineEdit(this);
    m_raw->setAccessibleName(tr("原始帧"));
    m_raw->setPlaceholderText(tr("十六进制字节，不含 CRC：01 03 00 00 00 02"));
    m_rawFrame = new QLabel(this);
    m_rawFrame->setAccessibleName(tr("发送的帧"));
    m_rawFrame->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_send = button(this, tr("发送"), tr("发送该帧，CRC 自动附加"));
    // An empty field is no frame; showRawFrame() enables the button once the text makes one.
    m_send->setEnabled(false);
    m_rawReply = new QLabel(this);
    m_rawReply->setAccessibleName(tr("应答与判定"));
    m_rawReply->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* raw = new QHBoxLayout;
    raw->addWidget(new QLabel(tr("原始帧"), this));
    raw->addWidget(m_raw, 1);
    raw->addWidget(m_send);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(what);
    layout->addLayout(actions);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_state);
    layout->addLayout(raw);
    layout->addWidget(m_rawFrame);
    layout->addWidget(m_rawReply);

    connect(m_read, &QPushButton::clicked, this, &RegistersWindow::readOnce);
    connect(m_poll, &QPushButton::clicked, this, &RegistersWindow::startPolling);
    // Stop goes straight to the master. The buttons do not change here but when pollingChanged
    // comes back to showBusy().
    connect(m_stop, &QPushButton::clicked, &m_master, &commands::RegisterMaster::stop);
    connect(m_send, &QPushButton::clicked, this, &RegistersWindow::sendRaw);
    connect(m_raw, &QLineEdit::textChanged, this, &RegistersWindow::showRawFrame);
    connect(m_function, &QComboBox::currentIndexChanged, this, &RegistersWindow::showFunction);
    // The table emits itemChanged for items set by the program as well as for edits, which is why
    // fill() raises m_filling.
    connect(m_table, &QTableWidget::itemChanged, this, &RegistersWindow::onEdited);
    connect(&m_master, &commands::RegisterMaster::exchanged, this, &RegistersWindow::onExchanged);
    connect(&m_master, &commands::RegisterMaster::pollingChanged, this, &RegistersWindow::showBusy);
    showFunction();
}

void RegistersWindow::showFunction() {
    // Indexes 0 and 1 are functions 01 and 02, which read single bits; 2 and 3 read registers.
    const bool bits = m_function->currentIndex() < 2;
    // The two kinds of read have different limits. The spin box itself lowers a count that lies
    // above the new maximum.
    m_count->setRange(1, bits ? core::kMaxReadBits : core::kMaxReadRegisters);
    // Bits take no type.
    m_type->setEnabled(!bits);
    m_order->setEnabled(!bits);
}

std::optional<commands::RegisterRead> RegistersWindow::request() {
    commands::RegisterRead r;
    r.station = m_station->value();
    // Indexes 0 to 3 give functions 1 to 4. The result is used without a test, so an entry added
    // to the list must be one functionOf() knows.
    r.function = *core::functionOf(m_function->currentIndex() + 1);
    const auto start = core::wholeOrHex(m_start->text().trimmed());
    r.count = m_count->value();
    const bool bits = core::readsBits(r.function);
    // The type list is disabled for bits but still holds its earlier choice, so the function
    // decides here and not the list.
    r.type = bits ? core::ValueType::Bits : kTypes[m_type->currentIndex()];
    r.order = m_order->currentIndex() == 0 ? core::WordOrder::Big : core::WordOrder::Little;
    if (!start || *start > kHighestRegister) {
        m_state->setText(tr("起始地址应为 0–65535，十进制或 0x 开头的十六进制"));
        return std::nullopt;
    }
    r.start = int(*start);
    // A 32-bit value needs both its registers: a count of 7 leaves 7 % 2 = 1 and is refused, while
    // 6 gives three values.
    if (!bits && r.count % core::registersPerValue(r.type) != 0) {
        m_state->setText(tr("%1 类型的值占两个寄存器，数量应为偶数").arg(m_type->currentText()));
        return std::nullopt;
    }
    // The last address read is start + count - 1. From 65530 a count of 6 ends at 65535 and
    // passes; 7 would end at 65536 and is refused.
    if (r.start + r.count - 1 > kHighestRegister) {
        m_state->setText(tr("起始地址加数量超过了寄存器 65535"));
        return std::nullopt;
    }
    return r;
}

void RegistersWindow::readOnce() {
    const auto r = request();
    // m_shown changes only when the master takes the request. fill() and onEdited() interpret the
    // table by it, so a refused read must leave it alone.
    if (r && m_master.read(*r))
        m_shown = *r;
}

void RegistersWindow::startPolling() {
    const auto r = request();
    // The request and the interval are handed over once, here; later changes in the fields reach
    // the master only with the next start or read.
    if (r && m_master.startPolling(*r, m_interval->value()))
        m_shown = *r;
}

// The buttons follow the master's own state and not the click, so they are also right when polling
// ends by another way than the stop button.
void RegistersWindow::showBusy() {
    const bool polling = m_master.polling();
    m_read->setEnabled(!polling);
    m_poll->setEnabled(!polling);
    m_stop->setEnabled(polling);
}

std::optional<QByteArray> RegistersWindow::rawFrame() const {
    auto bytes = commands::hexBytes(m_raw->text());
    // Two bytes are the least, a station and a function code. The upper limit leaves room for the
    // two CRC bytes within the 256 that a Modbus RTU frame may have.
    if (!bytes || bytes->size() < 2 || bytes->size() > kLongestRawFrame)
        return std::nullopt;
    // The CRC is added in place, so the six bytes 01 03 00 00 00 02 are returned as eight.
    core::appendCrc(*bytes);
    return bytes;
}

// The label and the send button both depend on rawFrame(), the same function sendRaw() uses, so
// the frame shown is the frame that goes out. An empty field clears the label instead of
// complaining.
void RegistersWindow::showRawFrame() {
    const auto frame = rawFrame();
    m_send->setEnabled(frame.has_value());
    if (frame)
        m_rawFrame->setText(
            tr("发送：%1（CRC %2）").arg(hexText(*frame), hexText(frame->right(2))));
    else
        m_rawFrame->setText(m_raw->text().trimmed().isEmpty() ? QString()
                                                              : tr("不是 2–254 个十六进制字节"));
}

void RegistersWindow::sendRaw() {
    if (const auto frame = rawFrame())
        m_master.sendRaw(*frame);
}

QString RegistersWindow::outcomeText(const commands::ExchangeOutcome& o) const {
    // A held line is told apart first, so that the user learns another tool is the reason and not
    // just that nothing was sent.
    if (o.status == commands::ExchangeStatus::LineHeld)
        return tr("线路正被其他工具占用，未发送");
    if (!o.done())
        return o.result.reason.isEmpty() ? tr("未发送") : tr("未发送：%1").arg(o.result.reason);
    const core::Judgement& j = o.result.judgement;
    QString text = core::verdictText(j.verdict, j.exceptionCode, &QCoreApplication::translate);
    if (j.verdict == core::Verdict::Exception)
        text += u' ' + core::exceptionName(j.exceptionCode);
    // The round trip is optional and is left out when there is none; 12.34 shows as 12.3 ms.
    if (o.result.rttMs)
        text += tr("，往返 %1 ms").arg(*o.result.rttMs, 0, 'f', 1);
    return text;
}

// Results of all three operations arrive here from the master and go to their own label: reads and
// writes to the state line, raw frames to the reply line, without touching the table.
void RegistersWindow::onExchanged(const commands::RegisterExchange& x) {
    const QString outcome = outcomeText(x.outcome);
    switch (x.operation) {
    case commands::RegisterOperation::Read:
        m_state->setText(tr("读取：%1").arg(outcome));
        // After a failed read the rows keep the last good values and only the state line tells of
        // the failure.
        if (x.outcome.ok())
            fill(x.values);
        break;
    case commands::RegisterOperation::Write:
        m_state->setText(tr("写入：%1").arg(outcome));
        // The table goes back to what was last read; a read shows the new value.
        fill(m_values);
        break;
    case commands::RegisterOperation::Raw:
        m_rawReply->setText(
            tr("应答：%1　判定：%2")
                .arg(x.outcome.result.reply.isEmpty() ? tr("无") : hexText(x.outcome.result.reply),
                     outcome));
        break;
    }
}

void RegistersWindow::fill(const QList<commands::RegisterValue>& values) {
    // Callers also pass m_values itself to put the table back; the assignment then changes
    // nothing. It comes before the items are set, so that rows and values agree.
    m_values = values;
    // setItem() below makes the table emit itemChanged; the flag keeps onEdited() from taking
    // these for the user's edits.
    m_filling = true;
    m_table->setRowCount(int(values.size()));
    // Coils and holding registers are written; inputs are read only.
    const bool writable = m_shown.function == core::Function::ReadCoils ||
                          m_shown.function == core::Function::ReadHoldingRegisters;
    for (int row = 0; row < values.size(); ++row) {
        const commands::RegisterValue& v = values[row];
        // A 32-bit value has two words here, shown in hexadecimal with a space between; a bit is
        // shown as a plain number.
        QStringList raw;
        for (std::uint16_t w : v.raw)
            raw << (core::readsBits(m_shown.function) ? QString::number(w) : core::hexWord(w));
        // The texts must stand in the order of the Column enum. A register without a family entry
        // leaves name, scaled value and unit empty.
        const QString texts[kColumns] = {
            QString::number(v.address),
            raw.join(u' '),
            v.value,
            v.family ? v.family->name : QString(),
            v.family ? v.family->value : QString(),
            v.family ? v.family->unit : QString(),
        };
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (c != Value || !writable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The table owns the item and deletes the one that was in the cell before.
            m_table->setItem(row, c, item);
        }
    }
    m_filling = false;
}

// An edit passes four gates: it is the user's, it changes the text, it converts to the type shown,
// and the user confirms it. When conversion, confirmation or the master refuses, fill() restores
// the values last read.
void RegistersWindow::onEdited(QTableWidgetItem* item) {
    if (m_filling || item->column() != Value || item->row() >= m_values.size())
        return;
    const commands::RegisterValue& v = m_values[item->row()];
    // The text is copied out because fill() replaces the table's items, this one included.
    const QString text = item->text().trimmed();
    if (text == v.value)
        return;
    // The conversion goes by m_shown, the read that filled the table, since the fields above may
    // have been changed since then.
    const auto request = commands::writeRequestFor(m_shown, v.address, text);
    if (!request) {
        m_state->setText(
            tr("“%1”不是 %2 类型的值，未写入").arg(text, core::valueTypeName(m_shown.type)));
        fill(m_values);
        return;
    }
    // Only coils and holding registers have editable cells, so whatever is no coil here is a
    // holding register.
    const bool coil = m_shown.function == core::Function::ReadCoils;
    const QString question =
        coil ? tr("向站号 %1 的线圈 %2 写入 %3？") : tr("向站号 %1 的寄存器 %2 写入 %3？");
    if (!m_desk.ask(question.arg(m_shown.station).arg(v.address).arg(text))) {
        fill(m_values);
        return;
    }
    // The master may refuse, as while it polls. Once it accepts, onExchanged() puts the row back
    // when the result arrives.
    if (!m_master.write(*request)) {
        m_state->setText(tr("正在读取，未写入；请先停止轮询"));
        fill(m_values);
    }
}

// Closing a widget normally only hides it, so polling would go on unseen without the stop.
void RegistersWindow::closeEvent(QCloseEvent* event) {
    m_master.stop();
    event->accept();
}

} // namespace ui
