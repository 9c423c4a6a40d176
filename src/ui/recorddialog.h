// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/commissioning.h"

#include <optional>
#include <QDateTime>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace commands {
class Exchanger;
class Session;
} // namespace commands

namespace ui {

class Desk;

// The commissioning record ("调试记录") of the sensor at the address of
// "设备地址": the statistics count from the window's first opening (or
// "重新开始"); "生成" borrows the line, reads the parameters and one reading
// back from the device and shows a summary; the record is saved as JSON and
// as a one-page PDF.
class RecordDialog : public QWidget {
    Q_OBJECT
public:
    // Records the session's station with `recorder`, which reads on
    // `exchanger`; `desk` asks where to save and tells a failure.
    RecordDialog(const commands::Session& session, commands::Exchanger& exchanger,
                 commands::CommissioningRecorder& recorder, Desk& desk, QWidget* parent = nullptr);

    // Starts gathering the record, which generated() tells; false when
    // "设备地址" holds no address or another tool holds the line.
    bool generate();
    void restart();
    // Ask for a file, then write; false when nothing was written.
    bool saveJson();
    bool savePdf();

    const std::optional<commands::CommissioningRecord>& record() const { return m_record; }
    QPlainTextEdit* noteBox() const { return m_note; }
    QPlainTextEdit* summaryBox() const { return m_summary; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* restartButton() const { return m_restart; }
    QPushButton* jsonButton() const { return m_json; }
    QPushButton* pdfButton() const { return m_pdf; }

signals:
    // The record generate() started is shown and may be saved.
    void generated();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStation();
    core::Task<> gather(int address);
    QString suggestedPath(const QString& suffix) const;

    // Notes a saved record in the commissioning journal.
    void journalRecord(const QString& path);

    const commands::Session& m_session;
    commands::Exchanger& m_exchanger;
    commands::CommissioningRecorder& m_recorder;
    Desk& m_desk;
    QLabel* m_station;
    QLabel* m_since;
    QPlainTextEdit* m_note;
    QPlainTextEdit* m_summary;
    QPushButton* m_generate;
    QPushButton* m_restart;
    QPushButton* m_json;
    QPushButton* m_pdf;
    std::optional<commands::CommissioningRecord> m_record;
    // The reads under way, or the last ones.
    core::Task<> m_gathering;
};

} // namespace ui
