// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "busstationlist.h"
#include "commands/addresscheck.h"
#include "commands/buspoller.h"
#include "commands/commissioning.h"
#include "commands/exchanger.h"
#include "commands/lineframing.h"
#include "commands/monitor.h"
#include "commands/registermaster.h"
#include "commands/stripstatus.h"
#include "commands/trafficlogfile.h"
#include "desk.h"
#include "language.h"
#include "record/recorder.h"
#include "serial/lineengine.h"
#include "strip.h"
#include "trafficmodel.h"

#include <functional>
#include <memory>
#include <QKeySequence>
#include <vector>

class QComboBox;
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
    // The response timeout's key in sensortool.ini.
    static constexpr const char* kTimeoutKey = "monitor/responseTimeoutMs";

    // The tools keep their preferences in the session's settings folder.
    Workbench(commands::Session& session, serial::LineEngine& queue, Strip& strip, QWidget& window);
    ~Workbench() override;

    // Reads the line's parity and stop bits, which the session's start-up
    // opens the port with.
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
    // Opens the registers window (Ctrl+G), made at the first call.
    void showRegisters();
    QWidget* registersWindow() const { return m_registersWindow.get(); }
    // The window a button made, once it has been opened.
    QWidget* window(const QString& buttonText) const;

    // The response timeout, kept in the preferences.
    void setResponseTimeoutMs(int ms);

    // The traffic log: false, after a message box with the reason, when the
    // file cannot be written; the tool goes on without it.
    bool startTrafficLog(const QString& path);

    // The recording, which the strip's button also starts (asking for a
    // file in the folder used last) and stops.
    bool startRecording(const QString& path);
    void stopRecording();

    // True while a tool (the scan, the commissioning record, the address
    // check) holds the line for its exchanges.
    bool lineHeld() const { return m_engine.holder() != nullptr; }

    // The message boxes, the file dialog and the preferences of every tool.
    Desk desk;
    commands::Monitor monitor;
    commands::StripStatus status;
    commands::TrafficLogFile trafficLog;
    record::Recorder recorder;
    // Kept small until the monitor's window first opens (TrafficModel::kUnopenedCapacity).
    TrafficModel traffic{TrafficModel::kUnopenedCapacity};
    // The tool's own exchanges on the session's line: the bus scan, the
    // commissioning record and the verification of an address change.
    commands::Exchanger exchanger;
    commands::AddressVerifier addressVerifier;
    // The bus view's poll of its station list, on an exchanger of its own.
    commands::Exchanger busExchanger;
    commands::BusPoller busPoller;
    BusStationList busStations;
    // The registers window's reads, writes and raw frames, on an exchanger
    // of its own.
    commands::Exchanger registersExchanger;
    commands::RegisterMaster registers;
    // 中文, English, 自动: in the order of LanguageSetting.
    QComboBox* languageChoice = nullptr;
    // Publishing the readings to an MQTT broker, from the strip's "MQTT".
    std::unique_ptr<MqttControl> mqtt;

signals:
    void trafficLogChanged(bool on);
    // Every reading of the window's line but the bus view's: the window's
    // polls and single queries, the tools' reads.
    void reading(const core::Reading& reading);
    // A reading of a station other than the window's own: one of the bus
    // view's stations, or an active upload heard while the monitor listens.
    // The recording, MQTT and the trend take these as well.
    void stationReading(int address, const core::Reading& reading);

private:
    static constexpr const char* kRecordingFolderKey = "recording/folder";

    void stopTrafficLog();
    void toggleRecording();
    QString suggestedRecordingPath() const;
    void showRecording();
    // The line's parity and stop bits: applied to the port at once (the rate
    // stays) and kept in the preferences. False, after a message box with the
    // reason, when the port refuses them or the preferences cannot be
    // written; the line then keeps what it had.
    bool setLineFraming(const commands::LineFraming& framing);
    // The language setting of the strip's list, kept in the preferences; the
    // next start shows its language.
    void setLanguageSetting(LanguageSetting setting);

    commands::Session& m_session;
    serial::LineEngine& m_engine;
    commands::CommissioningRecorder m_commissioning;
    Strip& m_strip;
    QToolButton* m_recordButton = nullptr;
    QWidget& m_window;
    struct Opened {
        QString text;
        std::function<QWidget*()> make;
        std::unique_ptr<QWidget> window;
    };
    std::vector<std::unique_ptr<Opened>> m_windows;
    std::unique_ptr<QWidget> m_registersWindow;
};

} // namespace ui
