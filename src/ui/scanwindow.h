// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/scan.h"
#include "core/channels.h"

#include <array>
#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace commands {
class Exchanger;
class Session;
} // namespace commands

namespace ui {

class BusStationList;
class Desk;

// The bus scan ("总线扫描"): an address range, the rates to try and the
// time allowed per address; every responder in a table, and what the
// address query found. The scan holds the line for its run: polling pauses
// meanwhile, the main window's fields and counters stay as they were, and
// the window's own requests wait for the scan's end. The result can be
// saved as CSV.
class ScanWindow : public QWidget {
    Q_OBJECT
public:
    // The rates a scan may try: the baud list's.
    static constexpr const auto& kBauds = core::kLineRates;
    enum Column { Address, Baud, Reading, RoundTrip, Remark, kColumns };

    // Scans on `exchanger`, pausing the session's polling; the responders
    // join `stations`; `desk` asks where to save.
    ScanWindow(commands::Session& session, commands::Exchanger& exchanger, BusStationList& stations,
               Desk& desk, QWidget* parent = nullptr);

    // What the fields ask for.
    commands::ScanPlan plan() const;
    // Scans with that plan; returns when the scan is over or stopped.
    void scan();
    void stop();
    bool scanning() const { return m_scanning; }
    const QList<commands::Responder>& responders() const { return m_found; }

    QSpinBox* fromBox() const { return m_from; }
    QSpinBox* toBox() const { return m_to; }
    QSpinBox* timeoutBox() const { return m_timeout; }
    QCheckBox* baudBox(int baud) const;
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    // Saves the result table as CSV (scanCsv) under a name the user picks.
    QPushButton* saveButton() const { return m_save; }
    // Adds the responders to the bus view's station list: the selected rows',
    // or every one when no row is selected.
    QPushButton* joinButton() const { return m_join; }
    QProgressBar* progressBar() const { return m_progress; }
    QTableWidget* table() const { return m_table; }
    QLabel* pollingLabel() const { return m_polling; }
    QLabel* queryLabel() const { return m_query; }
    // The result line: how many were found, and whether the scan got to its end.
    QLabel* summaryLabel() const { return m_summary; }

signals:
    // The scan the start button began has ended and its summary shows.
    void scanEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addRow(const commands::Responder& r);
    void showAutomaticTimeout();
    void setScanning(bool on);
    void saveCsv();
    void joinPolling();
    // The scan of `plan`, from the start button to its summary.
    core::Task<> run(commands::ScanPlan plan);

    commands::Session& m_session;
    commands::Exchanger& m_exchanger;
    BusStationList& m_stations;
    Desk& m_desk;
    commands::Scanner m_scanner;
    QSpinBox* m_from;
    QSpinBox* m_to;
    QSpinBox* m_timeout;
    std::array<QCheckBox*, kBauds.size()> m_baud{};
    QPushButton* m_start;
    QPushButton* m_stop;
    QPushButton* m_save;
    QPushButton* m_join;
    QProgressBar* m_progress;
    QLabel* m_polling;
    QLabel* m_query;
    QLabel* m_summary;
    QTableWidget* m_table;
    QList<commands::Responder> m_found;
    QStringList m_queryFindings;
    bool m_scanning = false;
    // The scan under way, or the last one; destroyed with the window, it
    // ends where it waits and lets the line go.
    core::Task<> m_run;
};

} // namespace ui
