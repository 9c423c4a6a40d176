// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace commands {
class Monitor;
class TrafficLogFile;
} // namespace commands

namespace ui {

class Desk;
class TrafficModel;

// The traffic monitor ("通信监视"): the monitor's traffic rows in a table,
// newest at the bottom and followed live unless paused, with the response
// timeout, the traffic log switch, copy and save, a station filter and the
// switch that listens to active uploads (commands::Monitor::setListening).
class TrafficWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `traffic`, the rows of `monitor`, and the state of `log`; `desk`
    // asks where to save. The log and the timeout are changed by whoever
    // hears the signals below.
    TrafficWindow(TrafficModel& traffic, commands::Monitor& monitor,
                  const commands::TrafficLogFile& log, Desk& desk, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    QPushButton* pauseButton() const { return m_pause; }
    QPushButton* failuresButton() const { return m_failures; }
    QPushButton* logButton() const { return m_log; }
    QLabel* droppedLabel() const { return m_dropped; }
    QSpinBox* timeoutBox() const { return m_timeout; }
    QComboBox* stationFilter() const { return m_station; }
    QPushButton* listenButton() const { return m_listen; }

    // Copies the selected rows to the clipboard, tab-separated.
    void copySelection();
    // Asks for a file and writes the rows shown as traffic log lines.
    void saveAsText();
    // The switch as the log is: on or off, its file in the tooltip.
    void showLog();

signals:
    void responseTimeoutChosen(int ms);
    // The log switch: on with the file the user picked, or off.
    void trafficLogAsked(const QString& path);
    void trafficLogStopAsked();

private:
    void toggleLog(bool on);
    void showDropped(qint64 dropped);
    void showStations();

    TrafficModel& m_traffic;
    const commands::TrafficLogFile& m_logFile;
    Desk& m_desk;
    QTableView* m_table;
    QPushButton* m_pause;
    QPushButton* m_failures;
    QPushButton* m_log;
    QLabel* m_dropped;
    QSpinBox* m_timeout;
    QComboBox* m_station;
    QPushButton* m_listen;
};

} // namespace ui
