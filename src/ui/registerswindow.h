// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/registermaster.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace ui {

class Desk;

// The registers window ("寄存器"): any registers or bits of any station,
// read once or polled at an interval by functions 1 to 4 and shown in a type,
// this family's registers 0 to 6 named with their scaled values; a value
// edited in the table written once the user has confirmed it; a frame typed
// in hexadecimal sent with its CRC. The exchanges are the master's; the
// window only takes what to send and shows what came back.
class RegistersWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { Address, Raw, Value, Name, Scaled, Unit, kColumns };

    RegistersWindow(commands::RegisterMaster& master, Desk& desk, QWidget* parent = nullptr);

    // What the fields ask for; nothing, having said why in the state line,
    // when the start or the count do not fit.
    std::optional<commands::RegisterRead> request();

    QSpinBox* stationBox() const { return m_station; }
    QComboBox* functionBox() const { return m_function; }
    QLineEdit* startBox() const { return m_start; }
    QSpinBox* countBox() const { return m_count; }
    QComboBox* typeBox() const { return m_type; }
    QComboBox* orderBox() const { return m_order; }
    QSpinBox* intervalBox() const { return m_interval; }
    QPushButton* readButton() const { return m_read; }
    QPushButton* pollButton() const { return m_poll; }
    QPushButton* stopButton() const { return m_stop; }
    QTableWidget* table() const { return m_table; }
    // The verdict of the last read or write.
    QLabel* stateLabel() const { return m_state; }
    QLineEdit* rawBox() const { return m_raw; }
    // The frame as it goes out, its CRC appended.
    QLabel* rawFrameLabel() const { return m_rawFrame; }
    QPushButton* sendButton() const { return m_send; }
    // The reply to the raw frame and its verdict.
    QLabel* rawReplyLabel() const { return m_rawReply; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void readOnce();
    void startPolling();
    void showBusy();
    void showFunction();
    void showRawFrame();
    void sendRaw();
    void onExchanged(const commands::RegisterExchange& x);
    void fill(const QList<commands::RegisterValue>& values);
    void onEdited(QTableWidgetItem* item);
    // The raw frame typed, closed by its CRC; nothing for a text that is no
    // frame of 2 to 254 bytes.
    std::optional<QByteArray> rawFrame() const;
    QString outcomeText(const commands::ExchangeOutcome& o) const;

    commands::RegisterMaster& m_master;
    Desk& m_desk;
    // The read the table shows, which an edited value is written to.
    commands::RegisterRead m_shown;
    QList<commands::RegisterValue> m_values;
    bool m_filling = false;

    QSpinBox* m_station;
    QComboBox* m_function;
    QLineEdit* m_start;
    QSpinBox* m_count;
    QComboBox* m_type;
    QComboBox* m_order;
    QSpinBox* m_interval;
    QPushButton* m_read;
    QPushButton* m_poll;
    QPushButton* m_stop;
    QTableWidget* m_table;
    QLabel* m_state;
    QLineEdit* m_raw;
    QLabel* m_rawFrame;
    QPushButton* m_send;
    QLabel* m_rawReply;
};

} // namespace ui
