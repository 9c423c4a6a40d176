// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficwindow.h"

#include "commands/monitor.h"
#include "commands/trafficlogfile.h"
#include "desk.h"
#include "trafficmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace ui {

namespace {

// Builds the window that shows traffic rows and turns the user's choices into model calls, monitor
// calls or signals. Rows reach the table straight from the model, and the plain delegate draws
// them. Pause, failure and station choices go to the model, station and listening choices also to
// the monitor, while timeout and log changes only leave as signals for someone else to act on.
// State that changes elsewhere comes back through showLog(), showStations() and the listening
// handler, which block the control's own signals so that showing a state is never taken for a
// user's choice.
QPushButton* toolButton(QWidget* parent, const QString& text, const QString& tip,
                        bool checkable = false) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setAccessibleName(text);
    b->setCheckable(checkable);
    // Inside a dialog an auto-default button would be pressed by Enter, for instance after typing
    // in the timeout box.
    b->setAutoDefault(false);
    return b;
}

// Paints a cell as plain text on its background colour, without the style's
// item panel: the table repaints every batch, and this is a fraction of the
// styled delegate's cost.
class PlainDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws from the background, foreground, font, alignment and display roles alone, so an icon
    // or check state given by a model would not appear. Selection wins over the model's colours,
    // which keeps selected text readable on the highlight.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant background = index.data(Qt::BackgroundRole);
        if (selected)
            p->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        else if (background.isValid())
            p->fillRect(option.rect, background.value<QBrush>());
        const QVariant foreground = index.data(Qt::ForegroundRole);
        p->setPen(selected               ? option.palette.color(QPalette::HighlightedText)
                  : foreground.isValid() ? foreground.value<QBrush>().color()
                                         : option.palette.color(QPalette::Text));
        const QVariant font = index.data(Qt::FontRole);
        p->setFont(font.isValid() ? font.value<QFont>() : option.font);
        const QVariant align = index.data(Qt::TextAlignmentRole);
        // Four pixels stay free at the left and right, so text of neighbouring cells does not
        // touch.
        p->drawText(option.rect.adjusted(4, 0, -4, 0),
                    align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter),
                    index.data().toString());
    }
};

// Only puts the path together; no file or folder is created.
QString documentsFile(const QString& name) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}

} // namespace

// The model, log and desk are kept as references, and lambdas below capture the monitor too, so
// these must outlive the window's use. Starting values are set before the controls are connected,
// so that opening the window changes nothing.
TrafficWindow::TrafficWindow(TrafficModel& traffic, commands::Monitor& monitor,
                             const commands::TrafficLogFile& log, Desk& desk, QWidget* parent)
    : QWidget(parent), m_traffic(traffic), m_logFile(log), m_desk(desk) {
    setObjectName(QStringLiteral("trafficWindow"));
    setWindowTitle(tr("通信监视"));
    resize(760, 480);
    // The lambdas capture this by reference, which binds to the model itself and not to the local
    // name, so it stays valid after the constructor returns.
    TrafficModel& model = traffic;

    m_pause = toolButton(this, tr("暂停"), tr("暂停显示新帧（其间的帧保留），再按继续"), true);
    auto* clear = toolButton(this, tr("清除"), tr("清除表中所有行"));
    m_failures =
        toolButton(this, tr("只看失败"), tr("只显示失败的应答与超时，以及它们的请求"), true);
    auto* copy = toolButton(this, tr("复制"), tr("把选中的行以制表符分隔复制到剪贴板 (Ctrl+C)"));
    // The shortcut clicks the button, so the key and the mouse both end in copySelection().
    copy->setShortcut(QKeySequence::Copy);
    auto* save = toolButton(this, tr("另存为文本…"), tr("把显示的行按通信记录文件的格式保存"));
    m_log = toolButton(this, tr("写入通信记录文件"),
                       tr("每一帧发生时追加写入所选文件，再按一次停止"), true);
    auto* timeoutLabel = new QLabel(tr("应答超时"), this);
    m_timeout = new QSpinBox(this);
    m_timeout->setObjectName(QStringLiteral("responseTimeout"));
    m_timeout->setAccessibleName(tr("应答超时"));
    m_timeout->setToolTip(tr("等待应答的时间；无论设多少，至少等到应答按当前波特率在线路上传完"));
    // The range has to come before the value: a spin box starts with 0 to 99, and a timeout of 500
    // set first would be cut to 99.
    m_timeout->setRange(1, 60000);
    m_timeout->setSuffix(QStringLiteral(" ms"));
    m_timeout->setValue(monitor.engine().responseTimeoutMs());
    timeoutLabel->setBuddy(m_timeout);
    m_dropped = new QLabel(this);
    m_dropped->setObjectName(QStringLiteral("dropped"));
    m_station = new QComboBox(this);
    m_station->setObjectName(QStringLiteral("stationFilter"));
    m_station->setAccessibleName(tr("站点"));
    m_station->setToolTip(tr("只显示一个站点的请求与应答，监听上传时也只取它的上传；地址查询 FA "
                             "与广播只在“全部站点”中"));
    // Address 0 stands for all stations. This entry stays at index 0 for good; showStations()
    // replaces only those after it.
    m_station->addItem(tr("全部站点"), 0);
    m_listen = toolButton(this, tr("监听上传"),
                          tr("把没有请求时收到的帧当作主动上传解码，读数进入趋势、数据记录与 "
                             "MQTT；选定一个站点时只取该站点的上传；不向线路发送任何内容"),
                          true);
    m_listen->setObjectName(QStringLiteral("listenButton"));
    m_listen->setChecked(monitor.isListening());

    m_table = new QTableView(this);
    m_table->setModel(&model);
    // A view does not own its delegate, so the table is given as parent to delete it.
    m_table->setItemDelegate(new PlainDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setCornerButtonEnabled(false);
    QHeaderView* rows = m_table->verticalHeader();
    rows->setVisible(false);
    // Fixed heights spare the view from measuring the contents of rows as they arrive.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* columns = m_table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    const int digit = fontMetrics().horizontalAdvance(u'0');
    // Widths in column order, counted in digits so that they follow the font: with a digit 8
    // pixels wide the first column gets 112.
    const int widths[TrafficModel::kColumns] = {digit * 14, digit * 5, digit * 46, digit * 11,
                                                digit * 10};
    for (int c = 0; c < TrafficModel::kColumns; ++c)
        m_table->setColumnWidth(c, widths[c]);
    // This column takes the width the others leave, which is why stretching the last section is
    // turned off above.
    columns->setSectionResizeMode(int(TrafficModel::Column::Bytes), QHeaderView::Stretch);

    auto* bar = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_pause), static_cast<QWidget*>(clear),
                       static_cast<QWidget*>(m_failures), static_cast<QWidget*>(copy),
                       static_cast<QWidget*>(save), static_cast<QWidget*>(m_log)})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(timeoutLabel);
    bar->addWidget(m_timeout);
    bar->addWidget(m_station);
    bar->addWidget(m_listen);
    bar->addStretch(1);
    bar->addWidget(m_dropped);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_table, 1);

    connect(m_pause, &QPushButton::toggled, this, [this, &model](bool paused) {
        m_pause->setText(paused ? tr("继续") : tr("暂停"));
        model.setPaused(paused);
    });
    connect(clear, &QPushButton::clicked, &model, &TrafficModel::clear);
    connect(m_failures, &QPushButton::toggled, &model, &TrafficModel::setFailuresOnly);
    connect(copy, &QPushButton::clicked, this, &TrafficWindow::copySelection);
    connect(save, &QPushButton::clicked, this, &TrafficWindow::saveAsText);
    // A log started before the window opened (--traffic-log) shows as on.
    showLog();
    connect(m_log, &QPushButton::toggled, this, &TrafficWindow::toggleLog);
    // Passed on at each change, also while typing: entering 250 into an emptied box emits 2, 25
    // and then 250.
    connect(m_timeout, &QSpinBox::valueChanged, this, &TrafficWindow::responseTimeoutChosen);
    connect(&model, &TrafficModel::droppedChanged, this, &TrafficWindow::showDropped);
    connect(&model, &TrafficModel::stationsChanged, this, &TrafficWindow::showStations);
    // The station chosen is the one shown, and the one listened to.
    connect(m_station, &QComboBox::activated, &model, [this, &model, &monitor](int index) {
        const int address = m_station->itemData(index).toInt();
        model.setStation(address);
        monitor.setUploadStation(address);
    });
    connect(m_listen, &QPushButton::toggled, &monitor, &commands::Monitor::setListening);
    // The monitor can change listening by itself. Without the blocker, showing that would call
    // setListening() again.
    connect(&monitor, &commands::Monitor::listeningChanged, m_listen, [this](bool on) {
        const QSignalBlocker quiet(m_listen);
        m_listen->setChecked(on);
    });
    showStations();
    // New rows are followed only while running, so the reading position holds during a pause.
    connect(&model, &QAbstractItemModel::rowsInserted, m_table, [this, &model] {
        if (!model.isPaused())
            m_table->scrollToBottom();
    });
    // The signals report later changes only, so rows dropped before the window opened are shown
    // here.
    showDropped(model.dropped());
    m_table->scrollToBottom();
}

void TrafficWindow::showDropped(qint64 dropped) {
    m_dropped->setText(
        dropped == 0
            ? QString()
            : tr("已丢弃最早的 %1 行（最多保留 %2 行）").arg(dropped).arg(m_traffic.capacity()));
}

// Rebuilds the list after the first entry from the model's stations and selects the model's
// current one again.
void TrafficWindow::showStations() {
    const TrafficModel& model = m_traffic;
    const QSignalBlocker quiet(m_station);
    while (m_station->count() > 1)
        m_station->removeItem(1);
    for (int address : model.stations())
        m_station->addItem(tr("地址 %1").arg(address), address);
    // findData() gives -1 for a station missing from the list, and max() turns that into index 0,
    // the entry for all stations.
    m_station->setCurrentIndex(std::max(0, m_station->findData(model.station())));
}

void TrafficWindow::copySelection() {
    QList<int> rows;
    for (const QModelIndex& i : m_table->selectionModel()->selectedRows())
        rows << i.row();
    // With nothing selected the clipboard keeps what it held.
    if (!rows.isEmpty())
        QApplication::clipboard()->setText(m_traffic.rowsText(rows));
}

void TrafficWindow::saveAsText() {
    // The text is complete before the desk is called, so rows that arrive while a file is being
    // chosen are not in it.
    m_desk.saveAs(tr("另存为文本"), tr("通信监视.txt"), tr("文本文件 (*.txt *.log)"),
                  m_traffic.logText().toUtf8());
}

// Runs after the button has already changed. A cancelled choice is therefore undone through
// showLog(), and after a request only another showLog() brings the button in line with what became
// of the log.
void TrafficWindow::toggleLog(bool on) {
    if (!on) {
        emit trafficLogStopAsked();
        return;
    }
    const QString path = m_desk.askSaveFileName(
        tr("通信记录文件"), documentsFile(QStringLiteral("sensortool-traffic.log")),
        tr("通信记录 (*.log *.txt)"));
    if (path.isEmpty()) {
        showLog();
        return;
    }
    emit trafficLogAsked(path);
}

void TrafficWindow::showLog() {
    const bool on = m_logFile.isOpen();
    // Without the blocker setChecked() would run toggleLog(), which would ask for a file or stop
    // the log.
    const QSignalBlocker quiet(m_log);
    m_log->setChecked(on);
    m_log->setToolTip(on ? tr("正在写入 %1，再按一次停止").arg(m_logFile.fileName())
                         : tr("每一帧发生时追加写入所选文件，再按一次停止"));
}

} // namespace ui
