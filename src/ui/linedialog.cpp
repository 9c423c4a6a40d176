// SPDX-License-Identifier: GPL-3.0-or-later
#include "linedialog.h"

#include "commands/session.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

using commands::LineFraming;
using commands::Parity;

// The boxes get their entries here but not the line's values, which showEvent() fills in at each
// opening. The session is kept by reference and read again then, so it must outlive the dialog.
LineDialog::LineDialog(const commands::Session& session, Apply apply, QWidget* parent)
    : QDialog(parent), m_session(session), m_apply(std::move(apply)) {
    setObjectName(QStringLiteral("lineDialog"));
    setWindowTitle(tr("串口参数"));

    m_parity = new QComboBox(this);
    m_parity->setObjectName(QStringLiteral("lineParity"));
    // Each entry carries its value as item data: showEvent() finds the entry by it and apply()
    // reads it back, so neither depends on the order or the translated labels.
    m_parity->addItem(tr("无校验 (N)"), QVariant::fromValue(int(Parity::None)));
    m_parity->addItem(tr("偶校验 (E)"), QVariant::fromValue(int(Parity::Even)));
    m_parity->addItem(tr("奇校验 (O)"), QVariant::fromValue(int(Parity::Odd)));
    m_parity->setAccessibleName(tr("校验位"));
    m_stopBits = new QComboBox(this);
    m_stopBits->setObjectName(QStringLiteral("lineStopBits"));
    m_stopBits->addItem(QStringLiteral("1"), 1);
    m_stopBits->addItem(QStringLiteral("2"), 2);
    m_stopBits->setAccessibleName(tr("停止位"));
    m_tcpNote = new QLabel(this);
    m_tcpNote->setObjectName(QStringLiteral("lineTcpNote"));
    m_tcpNote->setWordWrap(true);
    m_tcpNote->setVisible(false);

    auto* form = new QFormLayout;
    form->addRow(tr("校验位(&P)："), m_parity);
    form->addRow(tr("停止位(&S)："), m_stopBits);
    auto* note = new QLabel(tr("数据位固定为 8。波特率在主窗口中选择，保存在 comm.set 中；"
                               "校验位与停止位保存在 sensortool.ini 中，立即生效。"),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    // OK runs apply() and not QDialog::accept(), since the dialog may close only once the callback
    // has taken the values.
    connect(buttons, &QDialogButtonBox::accepted, this, &LineDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(m_tcpNote);
    layout->addWidget(buttons);
}

// Filling the boxes before the base class call drops choices left over from a cancelled opening.
// The lookup goes by value: two stop bits select index 1, not index 2.
void LineDialog::showEvent(QShowEvent* event) {
    const LineFraming& f = m_session.framing;
    m_parity->setCurrentIndex(m_parity->findData(int(f.parity)));
    m_stopBits->setCurrentIndex(m_stopBits->findData(f.stopBits));
    // An empty URL stands for a line that is not over TCP: the note is then emptied and hidden, so
    // no URL of an earlier port stays behind.
    const QString url = m_session.lineUrl();
    m_tcpNote->setText(url.isEmpty() ? QString()
                                     : tr("当前端口经 TCP 连接（%1）：校验位与停止位在此不起作用，"
                                          "由串口服务器或网关决定。")
                                           .arg(url));
    m_tcpNote->setVisible(!url.isEmpty());
    QDialog::showEvent(event);
}

// The choices go to the callback and are not written to the session here. When it returns false,
// the dialog stays open with the boxes as the user left them.
void LineDialog::apply() {
    LineFraming f;
    f.parity = static_cast<Parity>(m_parity->currentData().toInt());
    f.stopBits = m_stopBits->currentData().toInt();
    if (m_apply(f))
        accept();
}

} // namespace ui
