// SPDX-License-Identifier: GPL-3.0-or-later
#include "buswindow.h"

#include "busstationlist.h"
#include "commands/buschecks.h"
#include "commands/session.h"
#include "desk.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace ui {

namespace {

// Lets the user edit the station list, run the poll and take the table away as CSV. Edits copy the
// list, change the copy and pass it to BusStationList::set(), whose changed() signal resets the
// model; the window never alters the shown rows itself. start() checks the main window's fields
// before asking the poller to run, and the poller's signals then drive the buttons, the rows and
// the state text. That one state label is shared by refusals, holds and poll ends, so the latest
// message replaces the one before.
constexpr int kTickMs = 1000;

QPushButton* button(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setToolTip(tip);
    return b;
}

} // namespace

// The model's rename callback captures this while the window is still being built, which is fine
// because it runs only when a cell is edited. Widgets made here belong to their Qt parent; the
// model and the tick timer are members.
BusWindow::BusWindow(commands::Session& session, commands::BusPoller& poller,
                     BusStationList& stations, Desk& desk, QWidget* parent)
    : QWidget(parent), m_session(session), m_poller(poller), m_stations(stations), m_desk(desk),
      m_model(poller, [this](int row, const QString& name) { return rename(row, name); }) {
    setObjectName(QStringLiteral("busWindow"));
    setWindowTitle(tr("总线轮询"));

    m_address = new QSpinBox(this);
    // The box cannot leave the valid station range, so addStation() needs no range check of its
    // own.
    m_address->setRange(core::kLowestStation, core::kHighestStation);
    m_address->setAccessibleName(tr("站点地址"));
    m_address->setToolTip(tr("要加入列表的站点地址（1–247）"));
    m_name = new QLineEdit(this);
    m_name->setAccessibleName(tr("站点名称"));
    m_name->setPlaceholderText(tr("名称（可不填）"));
    m_name->setMaxLength(int(commands::kMaxStationNameLength));
    m_add = button(this, tr("添加站点"), tr("把该地址加入站点列表"));
    m_remove = button(this, tr("删除所选"), tr("从列表中删除所选的站点"));
    auto* list = new QHBoxLayout;
    list->addWidget(new QLabel(tr("地址"), this));
    list->addWidget(m_address);
    list->addWidget(m_name, 1);
    list->addWidget(m_add);
    list->addWidget(m_remove);

    m_start = button(this, tr("开始轮询"),
                     tr("按列表逐个查询站点，使用主窗口的功能码、起始地址与数据长度"));
    m_stop = button(this, tr("停止轮询"), tr("本次查询结束后停止"));
    m_stop->setEnabled(false);
    m_clear = button(this, tr("计数清零"), tr("各站点的计数与往返时间从零开始"));
    m_copy = button(this, tr("复制表格"), tr("把表格以 CSV 格式复制到剪贴板"));
    m_save = button(this, tr("另存为 CSV"), tr("把表格保存为 CSV 文件"));
    auto* actions = new QHBoxLayout;
    for (QPushButton* b : {m_start, m_stop, m_clear, m_copy, m_save})
        actions->addWidget(b);
    actions->addStretch(1);

    m_interval = new QLabel(this);
    m_interval->setObjectName(QStringLiteral("busInterval"));
    m_interval->setAccessibleName(tr("轮询间隔"));
    m_interval->setWordWrap(true);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("busState"));
    m_state->setAccessibleName(tr("轮询状态"));
    m_state->setWordWrap(true);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("busTable"));
    m_table->setAccessibleName(tr("站点"));
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_table->verticalHeader()->setVisible(false);
    // Every column as wide as its widest text: nothing is cut short.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(list);
    layout->addLayout(actions);
    layout->addWidget(m_interval);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_state);
    resize(960, 360);

    connect(m_add, &QPushButton::clicked, this, &BusWindow::addStation);
    connect(m_name, &QLineEdit::returnPressed, this, &BusWindow::addStation);
    connect(m_remove, &QPushButton::clicked, this, &BusWindow::removeSelected);
    connect(m_start, &QPushButton::clicked, this, &BusWindow::start);
    connect(m_stop, &QPushButton::clicked, this, &BusWindow::stop);
    // Clearing changes what the model reads from the poller, so the views are told to read every
    // row again.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_poller.clearCounters();
        m_model.refreshAll();
    });
    // csv() gives UTF-8 bytes, turned back into text for the clipboard.
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(QString::fromUtf8(m_model.csv())); });
    connect(m_save, &QPushButton::clicked, this, &BusWindow::saveCsv);
    connect(&m_poller, &commands::BusPoller::polled, &m_model, &BusTableModel::stationPolled);
    connect(&m_poller, &commands::BusPoller::runningChanged, this, &BusWindow::showRunning);
    connect(&m_poller, &commands::BusPoller::finished, this, &BusWindow::showEnd);
    // The end of a hold empties the label, whatever message stood there.
    connect(&m_poller, &commands::BusPoller::heldChanged, this, [this](bool held) {
        m_state->setText(held ? tr("轮询暂停：总线正被其他工具占用（总线扫描或调试记录），"
                                   "结束后自动继续；暂停期间不计数。")
                              : QString());
    });
    connect(&m_stations, &BusStationList::changed, &m_model, &BusTableModel::reload);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, &m_model, &BusTableModel::refreshLastAnswer);
    // Runs whether or not a poll does, as the age of the last answer grows after the poll has
    // stopped as well.
    m_tick.start();
    // The poller may already be running when the window is made, so the buttons take its present
    // state instead of waiting for a signal. The refused entries are shown only here:
    // BusStationList::load() has to come before the window for them to appear.
    showRunning(m_poller.running());
    showRefused();
}

bool BusWindow::start() {
    commands::Panel& panel = m_session.panel;
    commands::BusFields bus = commands::busFieldsOf(panel);
    // Each station's own address replaces the field's.
    bus.station = QString::number(core::kLowestStation);
    const QString timer = panel.text(commands::Field::txtTimerSet);
    // The first refusal wins: the interval is looked at only when the bus fields pass. Both go to
    // the desk, whereas an empty list is reported in the window's own state label.
    std::optional<QString> refusal = commands::refuseMeasurementRead(bus);
    if (!refusal)
        refusal = commands::refusePollInterval(timer);
    if (refusal) {
        m_desk.tell(*refusal);
        return false;
    }
    if (m_poller.stations().isEmpty()) {
        m_state->setText(tr("站点列表为空：请先添加站点，或在总线扫描中“加入轮询”。"));
        return false;
    }
    // Converted only after refusePollInterval() has accepted the text.
    const int asked = commands::pollIntervalMs(timer);
    if (!m_poller.start(commands::measurementReadOf(bus), asked))
        return false;
    m_state->clear();
    // Read back after the start, because the poller may have raised the interval. Asked for 1000
    // ms with a round that needs 1500, the label gives 1500 as the interval and 1000 as the time
    // set. The first arg() fills both places marked %1.
    m_interval->setText(m_poller.intervalMs() > asked
                            ? tr("每轮间隔 %1 ms：%2 个站点一轮在线路上需要 %1 ms，"
                                 "长于定时时长 %3 ms。")
                                  .arg(m_poller.intervalMs())
                                  .arg(m_poller.stations().size())
                                  .arg(asked)
                            : tr("每轮间隔 %1 ms（定时时长）。").arg(m_poller.intervalMs()));
    return true;
}

// Only passes the request on; the buttons and the state text follow when the poller signals
// runningChanged() and finished().
void BusWindow::stop() {
    m_poller.stop();
}

void BusWindow::showRunning(bool on) {
    m_start->setEnabled(!on);
    m_stop->setEnabled(on);
}

void BusWindow::showEnd(commands::BusPollEnd end) {
    // A poll stopped by hand and one that ran out its rounds read the same, with the rounds
    // completed; the two port cases give the cause instead, a lost port with its last error.
    const int rounds = m_poller.roundsDone();
    switch (end) {
    case commands::BusPollEnd::Stopped:
    case commands::BusPollEnd::RoundsDone:
        m_state->setText(tr("轮询已停止，完成 %1 轮。").arg(rounds));
        break;
    case commands::BusPollEnd::PortClosed:
        m_state->setText(tr("轮询已停止：串口未打开。"));
        break;
    case commands::BusPollEnd::PortLost:
        m_state->setText(tr("轮询已停止：串口已断开（%1）。").arg(m_session.MSComm1.lastError()));
        break;
    }
}

void BusWindow::showRefused() {
    const QStringList& refused = m_stations.refused();
    if (!refused.isEmpty())
        m_state->setText(tr("sensortool.ini 中的站点未读入：%1").arg(refused.join(tr("；"))));
}

void BusWindow::addStation() {
    const QList<commands::BusStation> stations = m_stations.stations();
    const int address = m_address->value();
    // Checked against the current list before anything is copied or saved; the refusal is shown as
    // it comes.
    if (const auto refusal = commands::refuseBusStation(stations, address)) {
        m_state->setText(*refusal);
        return;
    }
    QList<commands::BusStation> next = stations;
    next.append({address, m_name->text().trimmed()});
    // The input is cleared only once the list is saved, so a failed save leaves the typed name in
    // place for another try.
    if (m_stations.set(next)) {
        m_name->clear();
        m_state->clear();
    }
}

void BusWindow::removeSelected() {
    QList<commands::BusStation> next = m_stations.stations();
    QList<int> rows;
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows())
        rows << i.row();
    // Nothing selected: the preferences are not written again for an unchanged list.
    if (rows.isEmpty())
        return;
    // Highest row first, so that a removal does not shift the rows still to go. With rows 1 and 3
    // selected, taking out 1 first would move the other to 2, and removing row 3 would then hit
    // its neighbour.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        next.removeAt(row);
    m_stations.set(next);
}

// An unchanged name counts as no change: returning early spares a write of the preferences and a
// reset of the table, which would drop the selection.
bool BusWindow::rename(int row, const QString& name) {
    QList<commands::BusStation> next = m_stations.stations();
    if (row < 0 || row >= next.size() || next[row].name == name)
        return false;
    next[row].name = name;
    return m_stations.set(next);
}

void BusWindow::saveCsv() {
    // The CSV is made before saveAs() is entered, so the file holds the table as it was at the
    // click, even if polls go on while a name is chosen.
    m_desk.saveAs(tr("另存为 CSV"),
                  Desk::stampedName(QStringLiteral("sensortool-bus"), QStringLiteral("csv")),
                  tr("CSV 文件 (*.csv)"), m_model.csv());
}

void BusWindow::closeEvent(QCloseEvent* event) {
    // No poll goes on unseen.
    stop();
    event->accept();
}

} // namespace ui
