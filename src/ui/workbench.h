// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/addresscheck.h"
#include "commands/buspoller.h"
#include "commands/commissioning.h"
#include "commands/exchanger.h"
#include "commands/lineframing.h"
#include "commands/linequeue.h"
#include "commands/monitor.h"
#include "commands/stripstatus.h"
#include "commands/trafficlogfile.h"
#include "language.h"
#include "record/recorder.h"
#include "strip.h"
#include "trafficmodel.h"

#include <functional>
#include <memory>
#include <QKeySequence>
#include <vector>

class QComboBox;
class QSettings;
class QToolButton;
class QWidget;

namespace commands {
class Session;
}

namespace ui {

class MqttControl;

// Everything the window holds beyond its fixed area, kept out of FrmMain so
// that FrmMain stays the panel of the specified controls and nothing here
// can change what they show: the traffic monitor on the session's line, the
// strip's status, the traffic log, the recording, the rows of the traffic
// monitor window, and the strip's buttons with the windows they open.
class Workbench : public QObject {
    Q_OBJECT
public:
    // Preference keys in sensortool.ini.
    static constexpr const char* kTimeoutKey = "monitor/responseTimeoutMs";
    static constexpr const char* kRecordingFolderKey = "recording/folder";

    Workbench(commands::Session& session, commands::LineQueue& queue, Strip& strip,
              QWidget& window);
    ~Workbench() override;

    // Reads the line's parity and stop bits, which the session's start-up
    // opens the port with (once the session knows its settings folder).
    void loadLine();
    // Reads the other preferences.
    void load();

    // Adds a strip button that shows a window, made by `make` at the first
    // press and kept (hidden when closed) from then on. `make` returns
    // nullptr when the window cannot be made, having told the user why; the
    // button then shows nothing and tries again at its next press.
    QToolButton* addWindow(const QString& text, const QString& tooltip,
                           const QKeySequence& shortcut, std::function<QWidget*()> make,
                           Strip::Place place = Strip::Place::Buttons);
    // The window a button made, once it has been opened.
    QWidget* window(const QString& buttonText) const;

    // The response timeout, kept in the preferences.
    void setResponseTimeoutMs(int ms);

    // The line's parity and stop bits: applied to the port at once (the rate
    // stays) and kept in the preferences. False, after a message box with the
    // reason, when the port refuses them or the preferences cannot be
    // written; the line then keeps what it had.
    bool setLineFraming(const commands::LineFraming& framing);

    // The bus view's station list: kept in the preferences whole, then
    // polled from the next round on. False, after a message box with the
    // reason, when the preferences cannot be written; the list then stays as
    // it was.
    bool setBusStations(const QList<commands::BusStation>& stations);
    // The entries of the preferences' station list that load() left out.
    const QStringList& refusedBusStations() const { return m_refusedStations; }

    // The language setting of the strip's list, kept in the preferences; the
    // next start shows its language.
    void setLanguageSetting(LanguageSetting setting);

    // The traffic log: false, after a message box with the reason, when the
    // file cannot be written; the tool goes on without it.
    bool startTrafficLog(const QString& path);
    void stopTrafficLog();

    // The recording: the strip's button asks for a file (suggesting one in
    // the folder used last) and starts, or stops a running recording.
    void toggleRecording();
    bool startRecording(const QString& path);
    void stopRecording();
    QString suggestedRecordingPath() const;

    // Asks for a file name to save under: (caption, suggested path, filter).
    // A file dialog; tests answer it themselves.
    std::function<QString(const QString&, const QString&, const QString&)> askSaveFileName;

    commands::Session& session;
    // The line's queue: the tools' exchanger is a client of its own.
    commands::LineQueue& lineQueue;
    commands::Monitor monitor;
    commands::StripStatus status;
    commands::TrafficLogFile trafficLog;
    record::Recorder recorder;
    TrafficModel traffic;
    // The tool's own exchanges on the session's line: the bus scan, the
    // commissioning record and the verification of an address change.
    commands::Exchanger exchanger;
    commands::CommissioningRecorder commissioning;
    commands::AddressVerifier addressVerifier;
    // The bus view's poll of its station list, on an exchanger of its own.
    commands::Exchanger busExchanger;
    commands::BusPoller busPoller;
    Strip& strip;
    QToolButton* recordButton = nullptr;
    // 中文, English, 自动: in the order of LanguageSetting.
    QComboBox* languageChoice = nullptr;
    // Publishing the readings to an MQTT broker, from the strip's "MQTT".
    std::unique_ptr<MqttControl> mqtt;

    // A warning box with the tool's title.
    void tell(const QString& text);

    // "NAME-yyyyMMdd-HHmmss.EXT": a file name that names when it was made.
    static QString stampedName(const QString& name, const QString& extension);
    // Asks where to save `bytes` (suggesting `name` in the documents folder)
    // and writes the file whole, or not at all; a warning box names the
    // reason when it cannot. False when nothing was saved.
    bool saveAs(const QString& caption, const QString& name, const QString& filter,
                const QByteArray& bytes);
    // Changes sensortool.ini whole or not at all (ui::savePreferences);
    // a failure is told with the reason.
    bool savePreferences(const std::function<void(QSettings&)>& change);

    // True while a tool (the scan, the commissioning record, the address
    // check) holds the line for its exchanges.
    bool lineHeld() const { return lineQueue.holder() != nullptr; }
    // The station of "设备地址", 0 when the field holds no address.
    int currentAddress() const;
    // The port as the port list names it ("COM1").
    QString portName() const;

signals:
    void trafficLogChanged(bool on);
    void busStationsChanged();
    // Every reading of the window's line but the bus view's: the window's
    // polls and single queries, the tools' reads.
    void reading(const core::Reading& reading);
    // A reading of a station other than the window's own: one of the bus
    // view's stations, or an active upload heard while the monitor listens.
    // The recording, MQTT and the trend take these as well.
    void stationReading(int address, const core::Reading& reading);

private:
    // The same, shown from the event loop, so that a failure found while a
    // reply is handled never nests a modal box there.
    void tellLater(const QString& text);
    void showRecording();
    std::unique_ptr<QSettings> preferences() const;

    QWidget& m_window;
    QStringList m_refusedStations;
    // The request on the line is the bus view's: the reading its exchange
    // closes with is a station's.
    bool m_busOnLine = false;
    bool m_busClosing = false; // the exchange just closed was the bus view's
    struct Opened {
        QString text;
        std::function<QWidget*()> make;
        std::unique_ptr<QWidget> window;
    };
    std::vector<std::unique_ptr<Opened>> m_windows;
};

} // namespace ui
