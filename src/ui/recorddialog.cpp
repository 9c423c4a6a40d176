// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorddialog.h"

#include "channeltext.h"
#include "commands/exchanger.h"
#include "commands/journalfile.h"
#include "commands/session.h"
#include "core/numbers.h"
#include "core/verdict.h"
#include "desk.h"
#include "recordpdf.h"
#include "serial/lineengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace ui {

namespace {

// The accessible name repeats the visible text for screen readers, and auto-default is off so that
// Enter in a surrounding dialog does not press the button.
QPushButton* button(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    return b;
}

// A parameter without a register value shows its verdict in place of the value, so a failed read
// still gets its line.
QString summaryOf(const commands::CommissioningRecord& r) {
    QStringList lines;
    lines << QCoreApplication::translate("ui::RecordDialog", "时间 %1，%2，%3 波特率")
                 .arg(r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.port)
                 .arg(r.baud);
    // With address 5 and previous address 1 the line reads "地址 5（原地址 1）"; without a previous
    // address the bracket is left out.
    lines << (r.previousAddress
                  ? QCoreApplication::translate("ui::RecordDialog", "地址 %1（原地址 %2）")
                        .arg(r.address)
                        .arg(*r.previousAddress)
                  : QCoreApplication::translate("ui::RecordDialog", "地址 %1").arg(r.address));
    // Matched to r.parameters by index: both must keep the same order, and a parameter added there
    // needs a name here, or the loop reads past the end of this array.
    const QString names[] = {QCoreApplication::translate("ui::RecordDialog", "量程缩放系数"),
                             QCoreApplication::translate("ui::RecordDialog", "通讯方式"),
                             QCoreApplication::translate("ui::RecordDialog", "主动上传定时间隔")};
    for (std::size_t i = 0; i < r.parameters.size(); ++i) {
        const commands::ParameterReadBack& p = r.parameters[i];
        lines << names[i] + QCoreApplication::translate("ui::RecordDialog", "：") +
                     (p.registerValue ? p.text
                                      : core::verdictText(p.verdict, p.exceptionCode,
                                                          &QCoreApplication::translate));
    }
    lines << QCoreApplication::translate("ui::RecordDialog", "读数：%1（往返 %2）")
                 .arg(readingText(r.reading), roundTripText(r.reading.rttMs));
    const core::ExchangeStats::Totals& t = r.stats;
    // Each arg() call fills the lowest placeholders left, so the values must come in the order of
    // their numbers. The percent sign of "95%" has no digit after it and stays as it is.
    lines << QCoreApplication::translate("ui::RecordDialog",
                                         "通信统计：请求 %1，正常 %2，往返中位数 %3，95% %4")
                 .arg(t.requests)
                 .arg(t.count(core::Verdict::Ok))
                 .arg(roundTripText(r.rttMedianMs), roundTripText(r.rttP95Ms));
    if (!r.complete())
        lines << QCoreApplication::translate("ui::RecordDialog",
                                             "注意：部分读取未得到有效应答，见各项判定。");
    return lines.join(u'\n');
}

// The station of "设备地址", 0 when the field holds no address.
int currentAddress(const commands::Session& session) {
    const auto station = core::integerPartByte(session.panel.text(commands::Field::txtStationID));
    // A station of 0 comes out like a field without an address, so callers test for a value above
    // 0.
    return station ? int(*station) : 0;
}

} // namespace

// The session, exchanger, recorder and desk are held as references and must outlive the window.
// The child widgets have this window as their parent, which deletes them.
RecordDialog::RecordDialog(const commands::Session& session, commands::Exchanger& exchanger,
                           commands::CommissioningRecorder& recorder, Desk& desk, QWidget* parent)
    : QWidget(parent), m_session(session), m_exchanger(exchanger), m_recorder(recorder),
      m_desk(desk) {
    setObjectName(QStringLiteral("recordDialog"));
    setWindowTitle(QCoreApplication::translate("ui::RecordDialog", "调试记录"));
    resize(520, 420);

    m_station = new QLabel(this);
    m_station->setObjectName(QStringLiteral("recordStation"));
    m_since = new QLabel(this);
    m_since->setObjectName(QStringLiteral("recordSince"));
    auto* noteLabel =
        new QLabel(QCoreApplication::translate("ui::RecordDialog", "操作员备注"), this);
    m_note = new QPlainTextEdit(this);
    m_note->setAccessibleName(noteLabel->text());
    m_note->setToolTip(
        QCoreApplication::translate("ui::RecordDialog", "安装位置、调试人员等，写入记录"));
    // Tab leaves the note instead of being typed into it, so the buttons can be reached from the
    // keyboard.
    m_note->setTabChangesFocus(true);
    noteLabel->setBuddy(m_note);
    m_summary = new QPlainTextEdit(this);
    m_summary->setReadOnly(true);
    m_summary->setAccessibleName(QCoreApplication::translate("ui::RecordDialog", "记录摘要"));

    m_generate = button(this, QCoreApplication::translate("ui::RecordDialog", "生成"),
                        QCoreApplication::translate("ui::RecordDialog",
                                                    "从设备读回三个参数和一次读数，生成调试记录"));
    m_restart = button(this, QCoreApplication::translate("ui::RecordDialog", "重新开始"),
                       QCoreApplication::translate("ui::RecordDialog", "通信统计从现在起重新计数"));
    m_json = button(this, QCoreApplication::translate("ui::RecordDialog", "保存 JSON…"),
                    QCoreApplication::translate("ui::RecordDialog",
                                                "把记录保存为 JSON 文件（键名固定，供程序读取）"));
    m_pdf =
        button(this, QCoreApplication::translate("ui::RecordDialog", "保存 PDF…"),
               QCoreApplication::translate("ui::RecordDialog", "把记录保存为可打印的一页 A4 PDF"));
    // There is nothing to save before gather() has filled m_record. Once enabled, both buttons
    // stay so: during a later run they save the record of the run before.
    m_json->setEnabled(false);
    m_pdf->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_generate, m_restart, m_json, m_pdf})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_station);
    layout->addWidget(m_since);
    layout->addWidget(noteLabel);
    // Spare height goes to the note and the summary in the ratio 1 to 2.
    layout->addWidget(m_note, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_summary, 2);

    connect(m_generate, &QPushButton::clicked, this, &RecordDialog::generate);
    connect(m_restart, &QPushButton::clicked, this, &RecordDialog::restart);
    connect(m_json, &QPushButton::clicked, this, &RecordDialog::saveJson);
    connect(m_pdf, &QPushButton::clicked, this, &RecordDialog::savePdf);
    // Starts the count when the window is built and fills the m_since label, which has no text
    // before this.
    restart();
}

// The port and "设备地址" may have changed while the window was hidden, so the station is read anew at
// each showing. The statistics run on; only restart() sets them back.
void RecordDialog::showEvent(QShowEvent* event) {
    showStation();
    QWidget::showEvent(event);
}

void RecordDialog::showStation() {
    const int address = currentAddress(m_session);
    m_station->setText(
        address > 0 ? QCoreApplication::translate("ui::RecordDialog", "传感器：%1，地址 %2")
                          .arg(sessionPortName(m_session))
                          .arg(address)
                    : QCoreApplication::translate("ui::RecordDialog", "“设备地址”中不是有效地址"));
}

// A record already gathered is not touched: its summary stays and it can still be saved.
void RecordDialog::restart() {
    m_recorder.restart();
    m_since->setText(QCoreApplication::translate("ui::RecordDialog", "通信统计自 %1 起")
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"))));
}

// True means that the reads were started, not that they succeeded; their outcome arrives with
// generated(). On false the button stays enabled, so the user can try again.
bool RecordDialog::generate() {
    showStation();
    const int address = currentAddress(m_session);
    if (address <= 0)
        return false;
    // Another tool (the bus scan, the address check) holds the line.
    if (m_exchanger.comm().engine().holder()) {
        m_summary->setPlainText(QCoreApplication::translate(
            "ui::RecordDialog", "总线扫描或地址验证正在进行，结束后再生成记录。"));
        return false;
    }
    // Switched off before the start because gather() switches it on again at its end. A second
    // click in between would replace m_gathering while its reads are still under way.
    m_generate->setEnabled(false);
    m_summary->setPlainText(QCoreApplication::translate("ui::RecordDialog", "正在读取…"));
    // The task is kept in a member because it goes on after this method returns. The address goes
    // in by value, so editing the field during the reads does not change the station being read.
    m_gathering = gather(address);
    m_gathering.start();
    return true;
}

core::Task<> RecordDialog::gather(int address) {
    {
        // The record's reads follow each other; the window's wait meanwhile.
        serial::LineClient& client = m_exchanger.comm();
        // Held across the co_await and released at the end of this block, before the journal is
        // read and generated() is emitted, so a slot of that signal finds the line given back.
        const serial::LineEngine::Hold hold(client.engine(), client);
        // Set for each record, as the session may have changed its port since the last one.
        m_recorder.setPort(sessionPortName(m_session));
        // The note is taken here, when the reads begin; text typed later gets into a record only
        // with the next "生成".
        m_record = co_await m_recorder.gather(address, m_note->toPlainText());
    }
    // Applied before the summary is built, so that the summary and the saved files show the same
    // record.
    commands::applyJournal(*m_record, commands::readJournal(m_session.settingsDir));
    m_generate->setEnabled(true);
    m_summary->setPlainText(summaryOf(*m_record));
    m_json->setEnabled(true);
    m_pdf->setEnabled(true);
    // Emitted last, when m_record, the summary and the save buttons are all ready for a slot that
    // saves at once.
    emit generated();
}

// Needs m_record, which both callers check first. The JSON and the PDF of one record differ only
// in the suffix, and the PDF's footer refers to the JSON file of the same name. A record of
// address 5 taken at 14:05:09 ends in "-140509.json"; the time has no colons, which Windows does
// not allow in file names.
QString RecordDialog::suggestedPath(const QString& suffix) const {
    const QString name =
        QCoreApplication::translate("ui::RecordDialog", "调试记录-地址%1-%2.%3")
            .arg(m_record->address)
            .arg(m_record->time.toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}

// Called after a successful write only. Port and address come from the record, since the session
// may have moved to another station meanwhile; the path is made absolute so that the entry does
// not depend on the working directory.
void RecordDialog::journalRecord(const QString& path) {
    core::JournalEntry entry =
        commands::journalEntry(core::JournalKind::Record, QString::fromUtf16(kWindowProgram),
                               m_record->port, m_record->address);
    entry.file = QFileInfo(path).absoluteFilePath();
    m_desk.journal(entry);
}

bool RecordDialog::saveJson() {
    if (!m_record)
        return false;
    const QString path = m_desk.askSaveFileName(
        QCoreApplication::translate("ui::RecordDialog", "保存调试记录"),
        suggestedPath(QStringLiteral("json")),
        QCoreApplication::translate("ui::RecordDialog", "JSON 文件 (*.json)"));
    // An empty path ends the save without a message: no file was chosen, so there is no failure to
    // tell.
    if (path.isEmpty())
        return false;
    QString error;
    if (commands::writeRecordJson(*m_record, path, &error)) {
        journalRecord(path);
        return true;
    }
    // One arg() call puts in both strings, so a "%2" within the path is not taken for the place of
    // the error.
    m_desk.tell(
        QCoreApplication::translate("ui::RecordDialog", "无法保存 %1（%2）").arg(path, error));
    return false;
}

// Runs like saveJson(), and also writes m_record as gathered: changes made to the note since then
// are not in it.
bool RecordDialog::savePdf() {
    if (!m_record)
        return false;
    const QString path =
        m_desk.askSaveFileName(QCoreApplication::translate("ui::RecordDialog", "保存调试记录"),
                               suggestedPath(QStringLiteral("pdf")),
                               QCoreApplication::translate("ui::RecordDialog", "PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return false;
    QString error;
    if (writeRecordPdf(*m_record, path, &error)) {
        journalRecord(path);
        return true;
    }
    m_desk.tell(
        QCoreApplication::translate("ui::RecordDialog", "无法保存 %1（%2）").arg(path, error));
    return false;
}

} // namespace ui
