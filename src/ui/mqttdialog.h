// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mqttcontrol.h"

#include <functional>
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ui {

// The MQTT dialog ("MQTT"): the broker, the login, the topic prefix and
// publishing on or off. Shows the control's preferences each time it opens;
// OK hands the fields to the control and stays open with the reason when
// they cannot be used.
class MqttDialog : public QDialog {
    Q_OBJECT
public:
    explicit MqttDialog(MqttControl& control, QWidget* parent = nullptr);

    QLineEdit* urlEdit() const { return m_url; }
    QLineEdit* caFileEdit() const { return m_caFile; }
    QPushButton* caFileButton() const { return m_caBrowse; }
    QLineEdit* clientIdEdit() const { return m_clientId; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QCheckBox* rememberBox() const { return m_remember; }
    // Where the remembered password lies; hidden when none is.
    QLabel* passwordPlaceLabel() const { return m_passwordPlace; }
    QLineEdit* prefixEdit() const { return m_prefix; }
    QSpinBox* offlineAfterBox() const { return m_offlineAfter; }
    QCheckBox* enableBox() const { return m_enable; }
    QCheckBox* discoveryBox() const { return m_discovery; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* okButton() const { return m_ok; }

    // Asks for the CA file: (caption, current path). A file dialog; tests
    // answer it themselves.
    std::function<QString(const QString&, const QString&)> askCaFile;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(const MqttPreferences& p);
    MqttPreferences fields() const;
    void showTls();

    MqttControl& m_control;
    QLineEdit* m_url;
    QLineEdit* m_caFile;
    QPushButton* m_caBrowse;
    QLineEdit* m_clientId;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_remember;
    QLabel* m_passwordPlace;
    QLineEdit* m_prefix;
    QSpinBox* m_offlineAfter;
    QCheckBox* m_enable;
    QCheckBox* m_discovery;
    QLabel* m_message;
    QPushButton* m_ok;
};

} // namespace ui
