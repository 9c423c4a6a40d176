#pragma once

#include "core/frames.h"
#include "core/requests.h"
#include "core/toolstate.h"
#include "lineframing.h"
#include "messages.h"
#include "panel.h"
#include "serial/serialcontrol.h"

#include <deque>
#include <functional>
#include <QObject>
#include <QTimer>

namespace serial {
class LineEngine;
class PortMap;
} // namespace serial

namespace commands {

// One run of the tool without its widgets: the tool state, the serial
// control MSComm1, the poll timer Timer2, the program directory and the
// message boxes, and the discipline of its events. Asynchronous events — the
// receive event and the poll tick — never run inside another handler, even
// while that handler waits on a modal box: receive events are held and run
// in arrival order once the handler has ended, and poll ticks are dropped.
//
// The handlers reach the fields through the panel; the window is one panel,
// ConsolePanel another. What runs on each event is installed by the layer
// above (installHandlers). Observers (the traffic monitor, the recorder, the
// chart, the publisher) watch the signals and never change what a handler does.
class Session : public QObject, public core::ToolState {
    Q_OBJECT
public:
    Session(Panel& panel, serial::SerialControl& comm, MessageBoxes& messages, QString programDir,
            QString settingsDir, QObject* parent = nullptr);

    // The handlers of the session's own events: start-up, the poll tick, the
    // receive event (with its code) and the selection of an entry of the port
    // list. An event without a handler does nothing.
    struct Handlers {
        std::function<void(Session&)> startUp;
        std::function<void(Session&)> pollTick;
        std::function<void(Session&, int commEvent)> receive;
        std::function<void(Session&)> portSelected;
    };
    Handlers handlers;

    // Start-up; called once before the window first shows.
    void load();
    // Runs one handler to its end, then any receive events held meanwhile.
    void run(const std::function<void()>& handler);
    // A tick of the poll timer Timer2.
    void pollTimerTick();
    // Closing the window: polling stops and the port closes.
    void close();

    // The engine whose client MSComm1 is. While another client holds the
    // line (a scan), poll ticks are dropped, as while a handler runs. The
    // engine also hears the kind of every request the handlers write.
    void setLineEngine(serial::LineEngine* queue);
    const serial::LineEngine* lineEngine() const { return m_queue; }

    // A tool that has the line to itself for a while (a scan) pauses polling
    // and resumes it at its end. Polling started meanwhile runs on; polling
    // stopped meanwhile stays stopped. pausePolling is true when it paused
    // a running poll.
    bool pausePolling();
    void resumePolling();
    // The stop of polling: a pause in course ends without resuming.
    void forgetPollPause() { m_resumePoll = false; }

    // The poll count lblCounter shows: ticks that found the port ready since
    // polling started. Setting it shows it.
    int pollCount() const { return m_polls; }
    void setPollCount(int polls);

    // The port map whose devices the port list's entries name; without one
    // the entries name nothing.
    void setPortMap(const serial::PortMap* ports) { m_ports = ports; }
    // Looks up again the device behind each entry of the port list (and why
    // it cannot open), so a plugged or pulled adapter shows at once. Runs
    // after every port switch and whenever the list opens.
    void refreshPortTips();
    // The URL of the line over TCP the current COM number stands for; empty
    // for a serial device or without a port map.
    QString lineUrl() const;

    // A message box with no title of its own: the application title shows.
    void tell(const QString& text);

    // The longest time one handler has taken, in milliseconds (diagnostics).
    double longestHandlerMs() const { return m_longestHandlerNs / 1e6; }
    void resetLongestHandler() { m_longestHandlerNs = 0; }
    // True while a handler runs (or waits on its message box).
    bool busy() const { return m_depth > 0; }

    Panel& panel;
    QString programDir;
    // Where comm.set is read and written: the program directory for a
    // portable copy, the user's configuration folder for an installed
    // program (serial::findSettingsDirectory decides).
    const QString settingsDir;
    serial::SerialControl& MSComm1;
    // The parity and stop bits of every Settings the handlers give MSComm1.
    LineFraming framing;
    MessageBoxes& messages;
    QTimer Timer2;

signals:
    // A request frame was handed to the serial control.
    void requestWritten(core::RequestKind kind, const core::Frame& frame);
    // The serial control refused a request frame (over TCP, the line away).
    void requestRefused(core::RequestKind kind, const core::Frame& frame);
    // The receive handler took a block from the serial control.
    void blockReceived(const QByteArray& block);
    // The receive handler filled the parameter box at index from a reply.
    void parameterRead(int index, const QString& text);
    // The receive handler filled the address fields from a reply.
    void addressRead(const QString& address);
    // The port switch or the save opened the port (reason empty) or left it
    // closed (with the reason); a vanished device closed it.
    void portOpened();
    void portFailed(const QString& reason);
    void portLost(const QString& reason);

private:
    void onComm();
    // Runs the handler of an event as a handler of its own, if there is one.
    void runHandler(const std::function<void(Session&)>& handler);
    void receive(int code);

    const serial::PortMap* m_ports = nullptr;
    serial::LineEngine* m_queue = nullptr;
    int m_depth = 0;
    bool m_resumePoll = false;
    int m_polls = 0;
    qint64 m_longestHandlerNs = 0;
    std::deque<int> m_heldEvents;
};

} // namespace commands
