// SPDX-License-Identifier: GPL-3.0-or-later
#include "scanwindow.h"

#include "busstationlist.h"
#include "channeltext.h"
#include "commands/exchanger.h"
#include "commands/session.h"
#include "core/frames.h"
#include "core/verdict.h"
#include "desk.h"
#include "scancsv.h"
#include "serial/lineengine.h"

#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr int kMaxTimeoutMs = 5000;

// The range begins at 1 because station 0 is the Modbus broadcast address, which no device
// answers.
QSpinBox* addressBox(QWidget* parent, const QString& name, int value) {
    auto* box = new QSpinBox(parent);
    box->setRange(1, core::kHighestStation);
    box->setValue(value);
    box->setAccessibleName(name);
    box->setToolTip(name);
    return box;
}

// The rate is parsed from the port's settings text at each call, so it follows a change of
// settings made while the window is open.
int currentBaud(const commands::Session& session) {
    serial::LineSettings line;
    serial::parseLineSettings(session.MSComm1.settings(), &line);
    return line.rate;
}

} // namespace

// The session, exchanger, station list and desk are kept by reference and must outlive the window.
// The scanner works over the same exchanger as the other requests, which is why run() has to take
// the line for itself.
ScanWindow::ScanWindow(commands::Session& session, commands::Exchanger& exchanger,
                       BusStationList& stations, Desk& desk, QWidget* parent)
    : QWidget(parent), m_session(session), m_exchanger(exchanger), m_stations(stations),
      m_desk(desk), m_scanner(exchanger) {
    setObjectName(QStringLiteral("scanWindow"));
    setWindowTitle(QCoreApplication::translate("ui::ScanWindow", "总线扫描"));
    resize(720, 460);

    m_from = addressBox(this, QCoreApplication::translate("ui::ScanWindow", "起始地址"), 1);
    m_to = addressBox(this, QCoreApplication::translate("ui::ScanWindow", "结束地址"),
                      core::kHighestStation);
    auto* range = new QHBoxLayout;
    range->addWidget(m_from);
    range->addWidget(new QLabel(QCoreApplication::translate("ui::ScanWindow", "至"), this));
    range->addWidget(m_to);
    range->addStretch(1);

    auto* bauds = new QHBoxLayout;
    const int baud = currentBaud(session);
    // m_baud[i] belongs to kBauds[i]; plan(), baudBox() and showAutomaticTimeout() rely on the
    // shared index.
    for (std::size_t i = 0; i < kBauds.size(); ++i) {
        auto* box = new QCheckBox(QString::number(kBauds[i]), this);
        box->setAccessibleName(
            QCoreApplication::translate("ui::ScanWindow", "扫描波特率 %1").arg(kBauds[i]));
        box->setToolTip(
            QCoreApplication::translate("ui::ScanWindow", "以 %1 波特率扫描").arg(kBauds[i]));
        // Ticked before the signal is connected: showAutomaticTimeout() needs every box and
        // m_timeout, which do not exist yet. If the port's rate is not in kBauds no box is ticked,
        // and the scan then uses the port's rate.
        box->setChecked(kBauds[i] == baud);
        connect(box, &QCheckBox::toggled, this, &ScanWindow::showAutomaticTimeout);
        bauds->addWidget(box);
        m_baud[i] = box;
    }
    bauds->addStretch(1);

    m_timeout = new QSpinBox(this);
    // Zero stands for the automatic wait. As the minimum it is shown by the spin box as the
    // special text that showAutomaticTimeout() sets.
    m_timeout->setRange(0, kMaxTimeoutMs);
    m_timeout->setSuffix(QStringLiteral(" ms"));
    m_timeout->setAccessibleName(
        QCoreApplication::translate("ui::ScanWindow", "每个地址的等待时间"));
    m_timeout->setToolTip(QCoreApplication::translate(
        "ui::ScanWindow",
        "每个地址等待应答的时间；自动：应答按该波特率在线路上所需的时间加 30 ms，至少 50 ms"));
    showAutomaticTimeout();

    m_start = new QPushButton(QCoreApplication::translate("ui::ScanWindow", "开始扫描"), this);
    m_start->setAccessibleName(m_start->text());
    m_start->setToolTip(QCoreApplication::translate(
        "ui::ScanWindow", "向范围内每个地址发送测量查询，再发送读地址命令"));
    m_stop = new QPushButton(QCoreApplication::translate("ui::ScanWindow", "停止"), this);
    m_stop->setAccessibleName(m_stop->text());
    m_stop->setToolTip(
        QCoreApplication::translate("ui::ScanWindow", "停止扫描；已找到的传感器保留"));
    m_stop->setEnabled(false);
    m_save = new QPushButton(QCoreApplication::translate("ui::ScanWindow", "另存为 CSV"), this);
    m_save->setAccessibleName(m_save->text());
    m_save->setToolTip(
        QCoreApplication::translate("ui::ScanWindow", "把找到的传感器保存为 CSV 文件"));
    // Something to save once a scan has run.
    m_save->setEnabled(false);
    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(QCoreApplication::translate("ui::ScanWindow", "扫描进度"));
    // Steps done out of steps in all, as in 12/247, instead of a percentage.
    m_progress->setFormat(QStringLiteral("%v/%m"));
    m_progress->setValue(0);
    m_join = new QPushButton(QCoreApplication::translate("ui::ScanWindow", "加入轮询"), this);
    m_join->setAccessibleName(m_join->text());
    m_join->setToolTip(QCoreApplication::translate(
        "ui::ScanWindow", "把所选的传感器（未选时全部）加入总线轮询的站点列表"));
    m_join->setEnabled(false);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_start);
    actions->addWidget(m_stop);
    actions->addWidget(m_progress, 1);
    actions->addWidget(m_join);
    actions->addWidget(m_save);

    m_polling = new QLabel(this);
    m_polling->setObjectName(QStringLiteral("scanPolling"));
    m_query = new QLabel(this);
    m_query->setObjectName(QStringLiteral("scanQuery"));
    m_query->setAccessibleName(QCoreApplication::translate("ui::ScanWindow", "读地址结果"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("scanSummary"));

    m_table = new QTableWidget(0, kColumns, this);
    m_table->setAccessibleName(QCoreApplication::translate("ui::ScanWindow", "找到的传感器"));
    m_table->setHorizontalHeaderLabels({QCoreApplication::translate("ui::ScanWindow", "地址"),
                                        QCoreApplication::translate("ui::ScanWindow", "波特率"),
                                        QCoreApplication::translate("ui::ScanWindow", "首次读数"),
                                        QCoreApplication::translate("ui::ScanWindow", "往返"),
                                        QCoreApplication::translate("ui::ScanWindow", "提示")});
    // The cells are for reading only; joinPolling() takes the addresses back out of their text.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(Reading, QHeaderView::Stretch);

    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("ui::ScanWindow", "地址范围"), range);
    form->addRow(QCoreApplication::translate("ui::ScanWindow", "波特率"), bauds);
    form->addRow(QCoreApplication::translate("ui::ScanWindow", "每个地址等待"), m_timeout);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(actions);
    layout->addWidget(m_polling);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_query);
    layout->addWidget(m_summary);

    connect(m_start, &QPushButton::clicked, this, &ScanWindow::scan);
    connect(m_stop, &QPushButton::clicked, this, &ScanWindow::stop);
    connect(m_save, &QPushButton::clicked, this, &ScanWindow::saveCsv);
    connect(m_join, &QPushButton::clicked, this, &ScanWindow::joinPolling);
    // The total comes with each step, so the bar follows the scanner's count even where it differs
    // from the one scan() set.
    connect(&m_scanner, &commands::Scanner::progress, this, [this](int done, int total) {
        m_progress->setMaximum(total);
        m_progress->setValue(done);
    });
    connect(&m_scanner, &commands::Scanner::responder, this, &ScanWindow::addRow);
    // Findings are only collected during the scan; run() puts them together in one line at the
    // end.
    connect(&m_scanner, &commands::Scanner::addressQueryAnswered, this, [this](int b, int a) {
        m_queryFindings
            << QCoreApplication::translate("ui::ScanWindow", "%1 波特率：地址 %2").arg(b).arg(a);
    });
    // A garbled answer to the address query is worth reporting, since it may mean that several
    // sensors answered at once. The 0 fills the exception code, which this signal does not carry.
    connect(&m_scanner, &commands::Scanner::addressQueryGarbled, this,
            [this](int b, core::Verdict v) {
                m_queryFindings << QCoreApplication::translate(
                                       "ui::ScanWindow",
                                       "%1 波特率：应答有误（%2），可能有多个传感器同时应答")
                                       .arg(b)
                                       .arg(core::verdictText(v, 0, &QCoreApplication::translate));
            });
}

// The distance from the start of kBauds is the index of the box; a rate that is not offered gives
// a null pointer.
QCheckBox* ScanWindow::baudBox(int baud) const {
    const auto* at = std::find(kBauds.begin(), kBauds.end(), baud);
    return at == kBauds.end() ? nullptr : m_baud[std::size_t(at - kBauds.begin())];
}

// The fields are passed on as they stand: a wait of 0 means automatic, and an empty list of rates
// means the port's current one. scan() checks the order of the addresses.
commands::ScanPlan ScanWindow::plan() const {
    commands::ScanPlan p;
    p.from = m_from->value();
    p.to = m_to->value();
    for (std::size_t i = 0; i < kBauds.size(); ++i)
        if (m_baud[i]->isChecked())
            p.bauds << kBauds[i];
    p.timeoutMs = m_timeout->value();
    return p;
}

// Shows what the automatic wait comes to for the rates ticked. If all give the same wait one
// figure is shown; waits of 50 and 80 ms would show as 50–80 ms.
void ScanWindow::showAutomaticTimeout() {
    QList<int> ms;
    for (std::size_t i = 0; i < kBauds.size(); ++i)
        if (m_baud[i]->isChecked())
            ms << commands::Scanner::defaultTimeoutMs(kBauds[i]);
    // Without a tick the scan runs at the port's rate, so its wait is shown. This also keeps the
    // list from being empty, which the dereferences below require.
    if (ms.isEmpty())
        ms << commands::Scanner::defaultTimeoutMs(currentBaud(m_session));
    // low and high point into ms, which must not change until the text is made.
    const auto [low, high] = std::minmax_element(ms.begin(), ms.end());
    m_timeout->setSpecialValueText(
        *low == *high ? QCoreApplication::translate("ui::ScanWindow", "自动（%1 ms）").arg(*low)
                      : QCoreApplication::translate("ui::ScanWindow", "自动（%1–%2 ms）")
                            .arg(*low)
                            .arg(*high));
}

void ScanWindow::setScanning(bool on) {
    m_scanning = on;
    m_start->setEnabled(!on);
    m_stop->setEnabled(on);
    m_save->setEnabled(!on);
    // Joining needs something found, so m_found must be up to date before this is called at the
    // end of a scan.
    m_join->setEnabled(!on && !m_found.isEmpty());
    // The casts give the braced list one element type, which a range-for over it requires.
    for (QWidget* w : {static_cast<QWidget*>(m_from), static_cast<QWidget*>(m_to),
                       static_cast<QWidget*>(m_timeout)})
        w->setEnabled(!on);
    for (QCheckBox* box : m_baud)
        box->setEnabled(!on);
}

// The refusals come before anything is cleared, so a scan that does not start leaves the last
// results in the table and ready to save.
void ScanWindow::scan() {
    if (m_scanning)
        return;
    // Another tool (the commissioning record, the address check) holds the line.
    if (m_exchanger.comm().engine().holder()) {
        m_summary->setText(QCoreApplication::translate(
            "ui::ScanWindow", "调试记录或地址验证正在进行，结束后再扫描。"));
        return;
    }
    const commands::ScanPlan p = plan();
    // Equal addresses are allowed and scan just that one: from 5 to 5 is a valid range.
    if (p.from > p.to) {
        m_summary->setText(
            QCoreApplication::translate("ui::ScanWindow", "起始地址大于结束地址，未扫描。"));
        return;
    }
    m_found.clear();
    m_queryFindings.clear();
    m_table->setRowCount(0);
    m_progress->setMaximum(commands::Scanner::steps(p));
    m_progress->setValue(0);
    m_summary->setText(QCoreApplication::translate("ui::ScanWindow", "正在扫描…"));
    m_query->clear();
    // Set before the task starts, because run() ends with setScanning(false) and that has to be
    // the later of the two.
    setScanning(true);
    // The task is kept in a member because it is still waiting for the scanner after this function
    // has returned.
    m_run = run(p);
    m_run.start();
}

// The plan is taken by value: the coroutine goes on after scan() has returned, when a reference to
// its local plan would dangle. The rows appear through addRow() meanwhile; this function takes the
// line, waits, gives the line back and then writes the texts.
core::Task<> ScanWindow::run(commands::ScanPlan p) {
    {
        // The scan has the line to itself: polling pauses, and the window's
        // own requests wait for the end.
        serial::LineClient& client = m_exchanger.comm();
        const serial::LineEngine::Hold hold(client.engine(), client);
        // pausePolling() tells whether there was polling to pause; otherwise the label is cleared
        // of the last scan's message.
        m_polling->setText(m_session.pausePolling()
                               ? QCoreApplication::translate(
                                     "ui::ScanWindow", "扫描前已停止循环查询，扫描结束后自动继续。")
                               : QString());
        // m_found is filled in one go when the scan ends, stopped or not; until then the
        // responders are only in the table.
        m_found = co_await m_scanner.run(p);
    }
    // The inner block has ended and with it the hold on the line. Resumed inside it, polling would
    // find the line still taken.
    m_session.resumePolling();
    m_exchanger.resume();
    // Comes after m_found is assigned, since the join button depends on it.
    setScanning(false);

    const commands::ScanSummary& summary = m_scanner.summary();
    // The rates whose address query never went out say so.
    QStringList query = m_queryFindings;
    // An empty plan means one rate, the port's; naming it here lets the count below be compared
    // with the rates queried.
    const QList<int> bauds = p.bauds.isEmpty() ? QList<int>{currentBaud(m_session)} : p.bauds;
    const bool allSent = summary.queried.size() == bauds.size();
    // If no query went out and nothing was found, one bare "not sent" is enough. Otherwise each
    // rate left out is named, so with two rates and one queried the other gets its own entry. An
    // empty list after this means that all were sent and none answered.
    if (!allSent && summary.queried.isEmpty() && query.isEmpty())
        query << QCoreApplication::translate("ui::ScanWindow", "未发送");
    else if (!allSent)
        for (int b : bauds)
            if (!summary.queried.contains(b))
                query << QCoreApplication::translate("ui::ScanWindow", "%1 波特率：未发送").arg(b);
    m_query->setText(QCoreApplication::translate("ui::ScanWindow", "读地址：") +
                     (query.isEmpty()
                          ? QCoreApplication::translate("ui::ScanWindow", "无应答")
                          : query.join(QCoreApplication::translate("ui::ScanWindow", "；"))));

    QString result;
    // A lost port is reported ahead of a stop, as it is the reason the scan is incomplete. It can
    // be lost before the first address, in which case lastTried is empty and must not be
    // dereferenced.
    if (summary.portLost)
        result = (summary.lastTried
                      ? QCoreApplication::translate("ui::ScanWindow",
                                                    "扫描未完成：串口已断开（%1），最后尝试的地址 "
                                                    "%2（%3 波特率）。")
                            .arg(summary.portError)
                            .arg(*summary.lastTried)
                            .arg(summary.lastTriedBaud)
                      : QCoreApplication::translate(
                            "ui::ScanWindow", "扫描未完成：串口已断开（%1），未尝试任何地址。")
                            .arg(summary.portError));
    else if (m_scanner.stopped())
        result = QCoreApplication::translate("ui::ScanWindow", "扫描已停止，");
    // The count is added in every case. The text for a stopped scan ends in a comma so that it
    // runs on into this sentence.
    result +=
        QCoreApplication::translate("ui::ScanWindow", "找到 %1 个传感器。").arg(m_found.size());
    if (summary.strayBytes > 0)
        result += QCoreApplication::translate("ui::ScanWindow", "丢弃无关字节 %1 个。")
                      .arg(summary.strayBytes);
    m_summary->setText(result);
    // Sent last, so that listeners find the buttons, the results and the texts in their final
    // state.
    emit scanEnded();
}

// Only asks the scanner to end. The buttons change back when run() continues after its wait, with
// the sensors found so far.
void ScanWindow::stop() {
    if (m_scanning)
        m_scanner.stop();
}

// Saves m_found and not the table, so all responders are written whatever rows are selected. After
// a scan that found nothing the file has just the header.
void ScanWindow::saveCsv() {
    m_desk.saveAs(QCoreApplication::translate("ui::ScanWindow", "另存为 CSV"),
                  Desk::stampedName(QStringLiteral("sensortool-scan"), QStringLiteral("csv")),
                  QCoreApplication::translate("ui::ScanWindow", "CSV 文件 (*.csv)"),
                  scanCsv(m_found));
}

void ScanWindow::joinPolling() {
    QList<int> addresses;
    // One index per selected row; the address is read back from the cell's text.
    for (const QModelIndex& row : m_table->selectionModel()->selectedRows())
        addresses << m_table->item(row.row(), Address)->text().toInt();
    if (addresses.isEmpty())
        for (const commands::Responder& r : m_found)
            addresses << r.address;
    std::sort(addresses.begin(), addresses.end());
    // Only addresses are passed on, not the rates they were found at, and they are combined with
    // the stations already listed. An address found at two rates stands in the list twice.
    m_stations.set(commands::withStations(m_stations.stations(), addresses));
}

// Runs for each responder as the scanner reports it, so the rows stand in the order found and fill
// up while the scan is still going on.
void ScanWindow::addRow(const commands::Responder& r) {
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    QStringList remarks;
    // The table shows a fixed explanation in the window's language; the warning's own text goes
    // into the CSV.
    if (!r.warning.isEmpty())
        remarks << QCoreApplication::translate(
            "ui::ScanWindow", "应答有误（校验错或混杂），可能有两个传感器共用此地址");
    if (r.viaAddressQuery)
        remarks << QCoreApplication::translate("ui::ScanWindow", "由读地址找到");
    // The delay is rounded to whole milliseconds, 84.6 to 85, and left out when no round trip was
    // measured.
    if (r.late)
        remarks << (r.rttMs ? QCoreApplication::translate("ui::ScanWindow", "应答迟到（%1 ms）")
                                  .arg(qRound(*r.rttMs))
                            : QCoreApplication::translate("ui::ScanWindow", "应答迟到"));
    // The cells must stand in the order of the column enum, which also numbers the headers.
    const QString cells[kColumns] = {
        QString::number(r.address), QString::number(r.baud), readingText(r.reading),
        roundTripText(r.rttMs), remarks.join(QCoreApplication::translate("ui::ScanWindow", "；"))};
    for (int c = 0; c < kColumns; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // Red is kept for a possible address conflict; a remark that is only about a late answer
        // or the address query keeps the normal colour.
        if (c == Remark && !r.warning.isEmpty())
            item->setForeground(Qt::red);
        m_table->setItem(row, c, item);
    }
}

// The close does not wait for the scan. run() still has to finish after the stop, to release the
// line and resume polling.
void ScanWindow::closeEvent(QCloseEvent* event) {
    stop();
    event->accept();
}

} // namespace ui
