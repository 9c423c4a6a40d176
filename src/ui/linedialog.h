// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace ui {

class Workbench;

// The line's parity and stop bits ("串口参数"), kept in sensortool.ini.
// Shows the line's current values each time it opens; OK hands them to the
// workbench, which applies them to the port at once, and stays open when
// they cannot be used (the workbench has told why). Over TCP it says that
// they have no effect there.
class LineDialog : public QDialog {
    Q_OBJECT
public:
    explicit LineDialog(Workbench& workbench, QWidget* parent = nullptr);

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

    Workbench& m_workbench;
    QComboBox* m_parity;
    QComboBox* m_stopBits;
    QLabel* m_tcpNote;
    QPushButton* m_ok;
};

} // namespace ui
