// SPDX-License-Identifier: GPL-3.0-or-later
#include "workbench.h"

#include "buswindow.h"
#include "commands/journalfile.h"
#include "commands/session.h"
#include "linedialog.h"
#include "mqttcontrol.h"
#include "mqttdialog.h"
#include "recorddialog.h"
#include "registerswindow.h"
#include "scanwindow.h"
#include "strip.h"
#include "trafficwindow.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QShortcut>
#include <QToolButton>

namespace ui {

// Ties one line engine to the monitor, the recorder, MQTT and the strip, and hangs the tool
// windows on strip buttons. The engine's queue gets a separate client each for the exchanger, the
// bus poller and the registers. Readings leave the monitor as reading() or stationReading(), and
// both the recorder and MQTT listen to both signals. Windows are made at their first opening, stay
// owned here and are destroyed before the members they use. Stored settings are applied by
// loadLine() and load(), and setters such as setLineFraming() write them back.
Workbench::Workbench(commands::Session& s, serial::LineEngine& queue, Strip& st, QWidget& window)
    : QObject(&window), desk(s.messages, s.settingsDir, window), monitor(queue), status(s, monitor),
      exchanger(queue.addClient()), addressVerifier(monitor, exchanger),
      busExchanger(queue.addClient()), busPoller(busExchanger), busStations(busPoller, desk),
      registersExchanger(queue.addClient()), registers(registersExchanger), m_session(s),
      m_engine(queue), m_commissioning(exchanger, monitor, QString()), m_strip(st),
      m_window(window) {
    // The changed signal connected below reports only later changes, so each item's present text
    // and tone are put on the strip here first.
    for (int i = 0; i < commands::kStripItemCount; ++i) {
        const auto item = static_cast<commands::StripItem>(i);
        m_strip.show(item, status.text(item), status.tone(item));
    }
    connect(&status, &commands::StripStatus::changed, &m_strip, &Strip::show);

    trafficLog.follow(monitor);
    trafficLog.followLine(s.MSComm1);
    connect(&trafficLog, &commands::TrafficLogFile::failed, this, [this](const QString& reason) {
        emit trafficLogChanged(false);
        desk.tellLater(reason);
    });
    connect(&monitor, &commands::Monitor::traffic, &traffic, &TrafficModel::append);

    // A reading of the bus view's own poll is a station's.
    connect(&monitor, &commands::Monitor::reading, this,
            [this](const core::Reading& r, const serial::LineClient* client) {
                // The bus poller's client is told apart by its address in memory, not by the
                // station address in the reading. Exactly one of the two signals goes out per
                // reading, so a listener connected to both gets it once.
                if (client == &busExchanger.comm())
                    emit stationReading(r.address, r);
                else
                    emit reading(r);
            });
    connect(&monitor, &commands::Monitor::uploadHeard, this,
            [this](const core::Reading& r) { emit stationReading(r.address, r); });
    connect(this, &Workbench::reading, &recorder, &record::Recorder::onReading);
    // The address argument can be dropped because the reading carries its own.
    connect(this, &Workbench::stationReading, &recorder,
            [this](int, const core::Reading& r) { recorder.onReading(r); });
    // All three signals lead to one slot that reads the recorder's state afresh, so their order
    // does not matter.
    connect(&recorder, &record::Recorder::rowsChanged, this, &Workbench::showRecording);
    connect(&recorder, &record::Recorder::fileChanged, this, &Workbench::showRecording);
    connect(&recorder, &record::Recorder::recordingChanged, this, &Workbench::showRecording);
    connect(&recorder, &record::Recorder::failed, this, [this](const QString& reason) {
        // With 12 rows the message gains a sentence saying that 12 rows stay in the file; with 0
        // rows that sentence is left out.
        const int rows = recorder.rows();
        desk.tellLater(tr("数据记录失败，记录已停止：%1").arg(reason) +
                       (rows > 0 ? tr("\n已写入的 %1 行保留在文件中。").arg(rows) : QString()) +
                       tr("\n查询照常进行。"));
    });

    addWindow(tr("通信监视"), tr("通信监视：每一帧的时间、字节、判定与往返时间"),
              QKeySequence(Qt::CTRL | Qt::Key_M), [this] {
                  // Runs at the first opening only, while the model has been fed by the monitor
                  // since construction. Frames from before then are held under the capacity the
                  // model had until now.
                  traffic.raiseCapacity(TrafficModel::kDefaultCapacity);
                  auto* w = new TrafficWindow(traffic, monitor, trafficLog, desk);
                  // The window is an end of each of these connections, so Qt drops them when it is
                  // destroyed.
                  connect(w, &TrafficWindow::responseTimeoutChosen, this,
                          &Workbench::setResponseTimeoutMs);
                  connect(w, &TrafficWindow::trafficLogAsked, this, &Workbench::startTrafficLog);
                  connect(w, &TrafficWindow::trafficLogStopAsked, this, &Workbench::stopTrafficLog);
                  connect(this, &Workbench::trafficLogChanged, w, &TrafficWindow::showLog);
                  return w;
              });
    m_recordButton =
        m_strip.addButton(tr("数据记录"), tr("数据记录：把每次查询写入 CSV 文件，再按一次停止"),
                          QKeySequence(Qt::CTRL | Qt::Key_R), [this] { toggleRecording(); });
    // A checkable button flips its own check mark at a press, before it is known whether recording
    // starts. showRecording() therefore has to set the mark from the recorder's state on every
    // path.
    m_recordButton->setCheckable(true);

    // A device that has just taken a new address may miss one request.
    exchanger.setRetries(1);
    connect(&addressVerifier, &commands::AddressVerifier::started, this, [this](int, int to) {
        status.set(commands::StripItem::Address, tr("正在验证地址 %1…").arg(to));
    });
    connect(
        &addressVerifier, &commands::AddressVerifier::checked, this,
        [this](const commands::AddressCheck& c) {
            // Both outcomes are noted and journalled, but only a verified change moves the station
            // in the bus list. For a change from 1 to 7 that is not verified, the journal entry
            // holds from 1 and verified false, the bus list keeps 1, and the strip's short text
            // names address 7.
            m_commissioning.noteAddressChange(c.from, c.to, c.verified());
            core::JournalEntry entry = commands::journalEntry(core::JournalKind::AddressChange,
                                                              QString::fromUtf16(kWindowProgram),
                                                              sessionPortName(m_session), c.to);
            entry.from = c.from;
            entry.verified = c.verified();
            desk.journal(entry);
            // The bus view polls the device at its new address.
            if (c.verified())
                if (auto moved = commands::withStationMoved(busStations.stations(), c.from, c.to))
                    busStations.set(std::move(*moved));
            // Verified, the text is short and shows whole.
            status.set(commands::StripItem::Address, commands::addressCheckText(c),
                       c.verified() ? commands::StripTone::Good : commands::StripTone::Fault,
                       c.verified() ? QString() : tr("地址 %1 未验证").arg(c.to));
        });
    // A refusal only changes the strip: unlike a checked change, it leaves no commissioning note
    // and no journal entry.
    connect(&addressVerifier, &commands::AddressVerifier::refused, this,
            [this](int, int, const QString& text) {
                status.set(commands::StripItem::Address, text, commands::StripTone::Fault,
                           tr("地址未更改"));
            });
    addWindow(tr("总线扫描"), tr("总线扫描：逐个地址、逐个波特率查找总线上的传感器"),
              QKeySequence(Qt::CTRL | Qt::Key_B),
              [this] { return new ScanWindow(m_session, exchanger, busStations, desk); });
    addWindow(
        tr("总线轮询"), tr("总线轮询：按站点列表逐个查询，统计每个站点的应答"),
        QKeySequence(Qt::CTRL | Qt::Key_U),
        [this] { return new BusWindow(m_session, busPoller, busStations, desk); },
        // The second line is full with the recording and MQTT at their
        // widest; the first one's verdict gives way.
        Strip::Place::AfterPort);
    // The registers window by its shortcut alone: the strip has no room left
    // for another button at the window's width in English.
    auto* registersKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), &m_window);
    registersKey->setObjectName(QStringLiteral("registersShortcut"));
    connect(registersKey, &QShortcut::activated, this, &Workbench::showRegisters);
    addWindow(tr("调试记录"), tr("调试记录：读回当前地址传感器的参数与读数，保存为 JSON 与 PDF"),
              QKeySequence(Qt::CTRL | Qt::Key_D),
              [this] { return new RecordDialog(m_session, exchanger, m_commissioning, desk); });
    // Must exist before the connections below and before load(), which both use the pointer.
    mqtt = std::make_unique<MqttControl>(desk, status, m_window);
    connect(this, &Workbench::reading, mqtt.get(), &MqttControl::publish);
    connect(this, &Workbench::stationReading, mqtt.get(),
            [this](int, const core::Reading& reading) { mqtt->publish(reading); });
    // Connected ahead of load(), so a change signalled while the stored list is loaded reaches
    // MQTT too.
    connect(&busStations, &BusStationList::changed, mqtt.get(),
            [this] { mqtt->setStations(busStations.stations()); });
    addWindow(QStringLiteral("MQTT"), tr("MQTT：把每次查询的读数发布到 MQTT 代理"),
              QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { return new MqttDialog(*mqtt); });
    addWindow(
        tr("串口参数"), tr("串口参数：校验位与停止位，保存在 sensortool.ini 中"),
        QKeySequence(Qt::CTRL | Qt::Key_L),
        [this] {
            // The dialog learns from the returned bool whether the framing was taken;
            // setLineFraming() does the applying, saving and undoing.
            return new LineDialog(m_session, [this](const commands::LineFraming& framing) {
                return setLineFraming(framing);
            });
        },
        Strip::Place::AfterPort);

    // Each language by its own name; the texts of the window are made once,
    // so a new choice shows from the next start.
    languageChoice =
        m_strip.addChoice({QStringLiteral("中文"), QStringLiteral("English"), tr("自动")},
                          tr("界面语言：中文、English 或自动（随系统语言），下次启动时生效"));
    // The index is cast straight to LanguageSetting, so the order of the entries must match the
    // enum's values. activated comes only from the user's choice, so setCurrentIndex() in load()
    // does not write the setting back.
    connect(languageChoice, &QComboBox::activated, this,
            [this](int index) { setLanguageSetting(static_cast<LanguageSetting>(index)); });
}

// This window has no strip button and no entry in m_windows, so window() does not find it and the
// destructor resets it separately. It is made once and kept for later openings.
void Workbench::showRegisters() {
    if (!m_registersWindow)
        m_registersWindow = std::make_unique<RegistersWindow>(registers, desk);
    m_registersWindow->show();
    m_registersWindow->raise();
    m_registersWindow->activateWindow();
}

// Polling stops first, while everything the pollers use still exists. The registers window goes
// next, as it holds a reference to the registers member.
Workbench::~Workbench() {
    busPoller.stop();
    registers.stop();
    m_registersWindow.reset();
    // The windows watch the members above; they go first.
    m_windows.clear();
}

// Only fills the session's framing; the port itself is not touched here.
void Workbench::loadLine() {
    m_session.framing = commands::LineFraming::read(*desk.preferences());
}

void Workbench::load() {
    const auto prefs = desk.preferences();
    // Set on the engine directly, since setResponseTimeoutMs() of this class would write the value
    // just read back to the preferences. A missing key gives the engine's default.
    m_engine.setResponseTimeoutMs(
        prefs->value(kTimeoutKey, serial::LineEngine::kDefaultResponseTimeoutMs).toInt());
    mqtt->load();
    languageChoice->setCurrentIndex(static_cast<int>(readLanguageSetting(*prefs)));
    busStations.load(*prefs);
}

// Adds a strip button and remembers how to make its window; `make` runs at the first press, and
// again at later presses for as long as it returns null.
QToolButton* Workbench::addWindow(const QString& text, const QString& tooltip,
                                  const QKeySequence& shortcut, std::function<QWidget*()> make,
                                  Strip::Place place) {
    m_windows.push_back(std::make_unique<Opened>(Opened{text, std::move(make), nullptr}));
    // The entry lives on the heap, so this pointer, captured by the button's action, stays valid
    // when the vector grows.
    Opened* entry = m_windows.back().get();
    return m_strip.addButton(
        text, tooltip, shortcut,
        [this, entry] {
            if (!entry->window) {
                entry->window.reset(entry->make());
                // A window that cannot be made has been explained by its maker;
                // the next press tries again.
                if (!entry->window)
                    return;
                // Qt::Window keeps it a top-level window despite the parent. setParent() also
                // hides a widget, so show() has to follow.
                entry->window->setParent(&m_window, Qt::Window);
            }
            entry->window->show();
            entry->window->raise();
            entry->window->activateWindow();
        },
        place);
}

// Finds a window by the text its button was given, which is the translated one. The result is
// nullptr both for an unknown text and for a window not opened yet.
QWidget* Workbench::window(const QString& buttonText) const {
    for (const auto& entry : m_windows)
        if (entry->text == buttonText)
            return entry->window.get();
    return nullptr;
}

void Workbench::setResponseTimeoutMs(int ms) {
    m_engine.setResponseTimeoutMs(ms);
    desk.savePreferences([ms](QSettings& s) { s.setValue(kTimeoutKey, ms); });
}

// Port, preferences and session change together or not at all. The current line rate is kept; only
// parity and stop bits come from `framing`.
bool Workbench::setLineFraming(const commands::LineFraming& framing) {
    serial::SerialControl& c = m_session.MSComm1;
    const QString before = c.settings();
    if (!c.setSettings(framing.settingsAt(c.lineRate()))) {
        desk.tell(tr("串口不接受校验位 %1、停止位 %2，仍为 %3。")
                      .arg(QChar::fromLatin1(static_cast<char>(framing.parity)))
                      .arg(framing.stopBits)
                      .arg(before));
        return false;
    }
    // When saving fails, the port gets its former settings back, so it still agrees with the
    // session, which is updated last.
    if (!desk.savePreferences([&framing](QSettings& s) { framing.write(s); })) {
        c.setSettings(before);
        return false;
    }
    m_session.framing = framing;
    return true;
}

void Workbench::setLanguageSetting(LanguageSetting setting) {
    desk.savePreferences([setting](QSettings& s) { writeLanguageSetting(s, setting); });
}

bool Workbench::startTrafficLog(const QString& path) {
    const bool opened = trafficLog.open(path);
    // Sent for a failed opening as well, so that a window showing the log as on is corrected
    // before the message appears.
    emit trafficLogChanged(opened);
    if (!opened)
        desk.tell(trafficLog.errorString() + tr("\n通信记录未启用，其余照常。"));
    return opened;
}

void Workbench::stopTrafficLog() {
    trafficLog.close();
    emit trafficLogChanged(false);
}

// Takes the file name from the current time and, once a folder has been remembered, replaces only
// the folder. A default of a/rec.csv with the folder /data becomes /data/rec.csv.
QString Workbench::suggestedRecordingPath() const {
    const QString suggested = record::defaultRecordingPath(QDateTime::currentDateTime());
    const QString folder = desk.preferences()->value(kRecordingFolderKey).toString();
    return folder.isEmpty() ? suggested : QDir(folder).filePath(QFileInfo(suggested).fileName());
}

void Workbench::toggleRecording() {
    // Asks the recorder rather than the button, whose check mark has already flipped with the
    // press.
    if (recorder.isRecording()) {
        stopRecording();
        return;
    }
    const QString path =
        desk.askSaveFileName(tr("数据记录"), suggestedRecordingPath(), tr("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        showRecording(); // the button unchecks again
    else
        startRecording(path);
}

bool Workbench::startRecording(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is remembered before the start is tried, so the next suggestion points there even
    // if this start fails.
    desk.savePreferences([&folder](QSettings& s) { s.setValue(kRecordingFolderKey, folder); });
    const bool started = recorder.start(path);
    if (!started)
        showRecording(); // the button unchecks again
    return started;
}

void Workbench::stopRecording() {
    // The button and the strip follow through the recorder's signals, which are connected to
    // showRecording().
    recorder.stop();
}

void Workbench::showRecording() {
    const bool on = recorder.isRecording();
    m_recordButton->setChecked(on);
    if (!on) {
        // An empty text clears the recording item while nothing is being recorded.
        status.set(commands::StripItem::Recording, QString());
        return;
    }
    // The last argument is a shorter form without the file name: for 3 rows in a.csv the full text
    // names both, the short one only the 3 rows.
    status.set(
        commands::StripItem::Recording,
        tr("记录 %1 · %2 行").arg(QFileInfo(recorder.fileName()).fileName()).arg(recorder.rows()),
        commands::StripTone::Normal, tr("记录 %1 行").arg(recorder.rows()));
}

} // namespace ui
