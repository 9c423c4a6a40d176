// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bustablemodel.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace commands {
class Session;
}

namespace ui {

class BusStationList;
class Desk;

// The bus view ("总线轮询"): the station list, kept in sensortool.ini and
// edited here (add, remove, rename in place), and its poll, one station after
// the other with the main window's bus fields and 定时时长 as the round's
// interval, which is raised to the time a round needs on the line (and said
// so). A row per station shows its last reading and verdict, its counters,
// its round trips and the time since it last answered; the table is copied
// or saved as CSV. The window only shows the poller and edits its list.
class BusWindow : public QWidget {
    Q_OBJECT
public:
    // The session's fields and port name the poll and its end; `desk` tells
    // a refusal and asks where to save.
    BusWindow(commands::Session& session, commands::BusPoller& poller, BusStationList& stations,
              Desk& desk, QWidget* parent = nullptr);

    // Polls with the main window's fields; false, having said why, when they
    // or the list refuse it.
    bool start();
    void stop();

    BusTableModel* model() { return &m_model; }
    QTableView* table() const { return m_table; }
    QSpinBox* addressBox() const { return m_address; }
    QLineEdit* nameBox() const { return m_name; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* saveButton() const { return m_save; }
    // The round's interval, and why it is longer than 定时时长 when it is.
    QLabel* intervalLabel() const { return m_interval; }
    // How the last poll ended, and what the list refused.
    QLabel* stateLabel() const { return m_state; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addStation();
    void removeSelected();
    bool rename(int row, const QString& name);
    void showRunning(bool on);
    void showEnd(commands::BusPollEnd end);
    void showRefused();
    void saveCsv();

    commands::Session& m_session;
    commands::BusPoller& m_poller;
    BusStationList& m_stations;
    Desk& m_desk;
    BusTableModel m_model;
    QSpinBox* m_address;
    QLineEdit* m_name;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_start;
    QPushButton* m_stop;
    QPushButton* m_clear;
    QPushButton* m_copy;
    QPushButton* m_save;
    QLabel* m_interval;
    QLabel* m_state;
    QTableView* m_table;
    // The time since each station last answered moves on.
    QTimer m_tick;
};

} // namespace ui
