// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqttdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ui {

namespace {

// The name is the one read out by assistive technology, not the object name. The parent owns the
// field.
QLineEdit* lineEdit(QWidget* parent, const QString& name, const QString& tip,
                    const QString& placeholder = {}) {
    auto* e = new QLineEdit(parent);
    e->setAccessibleName(name);
    e->setToolTip(tip);
    e->setPlaceholderText(placeholder);
    return e;
}

} // namespace

// Builds the widgets without values: fill() sets them at each opening. The control is kept by
// reference, so it must outlive the dialog.
MqttDialog::MqttDialog(MqttControl& control, QWidget* parent)
    : QDialog(parent), m_control(control) {
    setWindowTitle(tr("MQTT 发布"));
    // The file dialog returns an empty string when cancelled, which the browse button's handler
    // takes as no change.
    askCaFile = [this](const QString& caption, const QString& current) {
        return QFileDialog::getOpenFileName(this, caption, current,
                                            tr("证书 (*.pem *.crt);;所有文件 (*)"));
    };

    m_url = lineEdit(this, tr("代理地址"),
                     tr("mqtt://主机:端口（默认 1883）或 mqtts://主机:端口（默认 8883）"),
                     QStringLiteral("mqtt://127.0.0.1:1883"));
    m_caFile = lineEdit(this, tr("CA 文件"), tr("mqtts:// 的 CA 证书；留空则用系统的证书"));
    m_caBrowse = new QPushButton(tr("浏览…"), this);
    m_caBrowse->setAccessibleName(tr("选择 CA 文件"));
    // Buttons in a dialog are auto-default, so without this Enter could open the file dialog
    // instead of confirming.
    m_caBrowse->setAutoDefault(false);
    m_clientId = lineEdit(this, tr("客户端 ID"), tr("每台电脑各用一个；留空则自动生成"));
    m_user = lineEdit(this, tr("用户名"), tr("留空则匿名登录"));
    m_password = lineEdit(this, tr("密码"), tr("不勾选“记住密码”时只在本次运行中使用"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(tr("记住密码"), this);
    m_remember->setAccessibleName(tr("记住密码"));
    m_remember->setToolTip(
        tr("把密码保存在系统的密钥环中（不可用时保存在设置文件夹中只有本用户可读的"
           "文件里，不在 sensortool.ini 中）；否则每次启动时询问"));
    m_passwordPlace = new QLabel(this);
    m_passwordPlace->setObjectName(QStringLiteral("mqttPasswordPlace"));
    m_passwordPlace->setWordWrap(true);
    m_passwordPlace->setVisible(false);
    m_prefix =
        lineEdit(this, tr("主题前缀"), tr("主题为 前缀/地址/…；各总线的地址重复时请各用一个前缀"),
                 QStringLiteral("sensors"));
    m_offlineAfter = new QSpinBox(this);
    // This is the same range loadMqttPreferences() clamps to, so a loaded value is shown
    // unaltered.
    m_offlineAfter->setRange(kMinOfflineAfter, kMaxOfflineAfter);
    m_offlineAfter->setAccessibleName(tr("离线判定次数"));
    m_offlineAfter->setToolTip(tr("连续这么多次查询失败后，该地址的状态发布为 offline"));
    m_enable = new QCheckBox(tr("发布读数"), this);
    m_enable->setAccessibleName(tr("发布读数"));
    m_enable->setToolTip(tr("把每次查询的读数发布到 MQTT 代理"));
    m_discovery = new QCheckBox(tr("Home Assistant 自动发现"), this);
    m_discovery->setAccessibleName(tr("Home Assistant 自动发现"));
    m_discovery->setToolTip(tr("在 homeassistant/ 下为每个地址发布设备配置（保留消息），"
                               "Home Assistant 即自动添加其传感器"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("mqttMessage"));
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: red"));
    m_message->setVisible(false);

    auto* ca = new QHBoxLayout;
    ca->addWidget(m_caFile, 1);
    ca->addWidget(m_caBrowse);
    auto* form = new QFormLayout;
    form->addRow(tr("代理地址(&U)："), m_url);
    form->addRow(tr("CA 文件："), ca);
    form->addRow(tr("客户端 ID："), m_clientId);
    form->addRow(tr("用户名："), m_user);
    form->addRow(tr("密码："), m_password);
    form->addRow(QString(), m_remember);
    form->addRow(QString(), m_passwordPlace);
    form->addRow(tr("主题前缀："), m_prefix);
    form->addRow(tr("失败几次后离线："), m_offlineAfter);
    form->addRow(QString(), m_enable);
    form->addRow(QString(), m_discovery);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(tr("确定"));
    m_ok->setAccessibleName(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("取消"));
    // OK goes to the dialog's own accept(), which closes only if the control takes the settings.
    // Cancel applies nothing, and the edits are replaced at the next opening.
    connect(buttons, &QDialogButtonBox::accepted, this, &MqttDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MqttDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);

    // This follows each change of the URL, so the CA fields are switched while the scheme is being
    // typed.
    connect(m_url, &QLineEdit::textChanged, this, &MqttDialog::showTls);
    connect(m_caBrowse, &QPushButton::clicked, this, [this] {
        const QString path = askCaFile(tr("CA 文件"), m_caFile->text());
        if (!path.isEmpty())
            m_caFile->setText(path);
    });
}

// A spontaneous show, such as after minimising, must not refill the fields, or it would throw away
// what the user has typed. Opening the dialog anew does refill them and so drops cancelled edits.
void MqttDialog::showEvent(QShowEvent* event) {
    // Opened again from the strip, not restored by the window system.
    if (!event->spontaneous())
        fill(m_control.preferences());
    QDialog::showEvent(event);
}

void MqttDialog::fill(const MqttPreferences& p) {
    m_url->setText(p.publisher.url);
    m_caFile->setText(p.publisher.caFile);
    m_clientId->setText(p.publisher.clientId);
    m_user->setText(p.publisher.user);
    // The password of this run is put back in the field, so OK without touching it hands the same
    // one to apply(), which then sees no change that needs a reconnect.
    m_password->setText(p.publisher.password);
    m_remember->setChecked(p.rememberPassword);
    // The text comes from the control's own preferences, not from p. The two agree because
    // showEvent() passes exactly those.
    m_passwordPlace->setText(m_control.passwordPlaceText());
    m_passwordPlace->setVisible(!m_passwordPlace->text().isEmpty());
    m_prefix->setText(p.publisher.prefix);
    m_offlineAfter->setValue(p.publisher.offlineAfter);
    m_enable->setChecked(p.enabled);
    m_discovery->setChecked(!p.publisher.discoveryPrefix.isEmpty());
    // A problem left from an earlier refused attempt does not belong to the fresh values.
    m_message->clear();
    m_message->setVisible(false);
    // Called directly as well, since setting a URL equal to the one already shown emits no
    // textChanged: an empty URL in a new dialog would leave the CA fields enabled.
    showTls();
}

// Settings without a field here keep their defaults, and the password's place stays None because
// apply() works it out itself.
MqttPreferences MqttDialog::fields() const {
    MqttPreferences p;
    p.enabled = m_enable->isChecked();
    p.rememberPassword = m_remember->isChecked();
    p.publisher.url = m_url->text().trimmed();
    p.publisher.caFile = m_caFile->text().trimmed();
    p.publisher.clientId = m_clientId->text().trimmed();
    // The user name and password are taken exactly as typed, as a space may belong to them; the
    // other text fields lose stray spaces at the ends.
    p.publisher.user = m_user->text();
    p.publisher.password = m_password->text();
    p.publisher.prefix = m_prefix->text().trimmed();
    p.publisher.offlineAfter = m_offlineAfter->value();
    if (m_discovery->isChecked())
        p.publisher.discoveryPrefix = QString::fromLatin1(mqtt::kDefaultDiscoveryPrefix);
    return p;
}

void MqttDialog::showTls() {
    const bool tls = m_url->text().trimmed().startsWith(u"mqtts://", Qt::CaseInsensitive);
    m_caFile->setEnabled(tls);
    m_caBrowse->setEnabled(tls);
}

// The control checks, stores and applies in one call. A problem is shown in the dialog, which
// stays open with the entries for correction; an empty answer hides the message and closes it.
void MqttDialog::accept() {
    const QString problem = m_control.apply(fields());
    m_message->setText(problem);
    m_message->setVisible(!problem.isEmpty());
    if (problem.isEmpty())
        QDialog::accept();
}

} // namespace ui
