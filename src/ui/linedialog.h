// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace commands {
struct LineFraming;
class Session;
} // namespace commands

namespace ui {

// The line's parity and stop bits ("串口参数"), kept in sensortool.ini.
// Shows the session's current values each time it opens; OK hands them to
// `apply`, which applies them to the port at once, and stays open when they
// cannot be used (`apply` has told why and returned false). Over TCP it says
// that they have no effect there.
class LineDialog : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<bool(const commands::LineFraming&)>;
    LineDialog(const commands::Session& session, Apply apply, QWidget* parent = nullptr);

    // N, E, O in that order.
    QComboBox* parityBox() const { return m_parity; }
    // 1, 2.
    QComboBox* stopBitsBox() const { return m_stopBits; }
    // Shown while the current port is a line over TCP.
    QLabel* tcpNote() const { return m_tcpNote; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();

    const commands::Session& m_session;
    const Apply m_apply;
    QComboBox* m_parity;
    QComboBox* m_stopBits;
    QLabel* m_tcpNote;
    QPushButton* m_ok;
};

} // namespace ui
