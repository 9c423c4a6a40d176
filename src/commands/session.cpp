#include "session.h"

#include "branding.h"
#include "serial/lineengine.h"
#include "serial/lineurl.h"
#include "serial/portmap.h"

#include <utility>

#include <QElapsedTimer>

namespace commands {

Session::Session(Panel& p, serial::SerialControl& comm, MessageBoxes& m, QString dir,
                 QString settings, QObject* parent)
    : QObject(parent), panel(p), programDir(std::move(dir)), settingsDir(std::move(settings)),
      MSComm1(comm), messages(m) {
    Timer2.setObjectName(QStringLiteral("Timer2"));
    // Selecting a port runs the port switch at once, nested in whatever
    // selected it (start-up selects in code).
    panel.portSelected = [this] {
        runHandler(handlers.portSelected);
        refreshPortTips();
    };
    panel.portListOpening = [this] { refreshPortTips(); };
    connect(&Timer2, &QTimer::timeout, this, &Session::pollTimerTick);
    connect(&MSComm1, &serial::SerialControl::OnComm, this, &Session::onComm);
}

void Session::setLineEngine(serial::LineEngine* queue) {
    if (m_queue) {
        disconnect(this, &Session::requestWritten, m_queue, nullptr);
        disconnect(this, &Session::requestRefused, m_queue, nullptr);
    }
    m_queue = queue;
    // A refused request is named too: the engine tells it as not sent.
    if (m_queue) {
        const auto expect = [queue](core::RequestKind kind, const core::Frame& frame) {
            queue->expect(kind, core::bytesOf(frame));
        };
        connect(this, &Session::requestWritten, m_queue, expect);
        connect(this, &Session::requestRefused, m_queue, expect);
    }
}

QString Session::lineUrl() const {
    if (!m_ports)
        return {};
    const QString device = m_ports->deviceFor(MSComm1.commPort());
    return serial::looksLikeLineUrl(device) ? device : QString();
}

void Session::load() {
    runHandler(handlers.startUp);
}

void Session::runHandler(const std::function<void(Session&)>& handler) {
    if (handler)
        run([this, &handler] { handler(*this); });
}

void Session::receive(int code) {
    if (handlers.receive)
        handlers.receive(*this, code);
}

void Session::run(const std::function<void()>& handler) {
    QElapsedTimer clock;
    clock.start();
    ++m_depth;
    handler();
    --m_depth;
    if (m_depth == 0)
        m_longestHandlerNs = std::max(m_longestHandlerNs, clock.nsecsElapsed());
    while (m_depth == 0 && !m_heldEvents.empty()) {
        const int code = m_heldEvents.front();
        m_heldEvents.pop_front();
        ++m_depth;
        receive(code);
        --m_depth;
    }
}

void Session::onComm() {
    const int code = MSComm1.commEvent();
    if (m_depth > 0) {
        // The first held data event takes every byte buffered by then, so
        // further data events in a row would only find an empty buffer.
        if (!(code == serial::kEvReceive && !m_heldEvents.empty() &&
              m_heldEvents.back() == serial::kEvReceive))
            m_heldEvents.push_back(code);
        return;
    }
    run([this, code] { receive(code); });
}

void Session::pollTimerTick() {
    // A tick that comes while a handler (a poll's message box, say) is still
    // open is dropped, so polled messages cannot pile up; so is one that
    // comes while a tool holds the line, whose requests would only wait.
    if (m_depth > 0 || (m_queue && m_queue->heldElsewhere(MSComm1)))
        return;
    runHandler(handlers.pollTick);
}

bool Session::pausePolling() {
    m_resumePoll = Timer2.isActive();
    Timer2.stop();
    return m_resumePoll;
}

void Session::setPollCount(int polls) {
    m_polls = polls;
    panel.setText(Field::lblCounter, QString::number(polls));
}

void Session::resumePolling() {
    if (std::exchange(m_resumePoll, false))
        Timer2.start();
}

void Session::close() {
    Timer2.stop();
    MSComm1.setPortOpen(false);
}

void Session::refreshPortTips() {
    if (!m_ports)
        return;
    // Each entry's tip: the device it stands for, and why it cannot open.
    QStringList tips;
    for (const serial::PortEntry& e : m_ports->describeAll(panel.count(List::Combo1))) {
        if (e.device.isEmpty())
            tips << e.reason;
        else
            tips << (e.reason.isEmpty() ? e.device : e.device + u'\n' + e.reason);
    }
    panel.setPortTips(tips);
}

void Session::tell(const QString& text) {
    messages.show(text, QString::fromUtf8(branding::kAppTitle), MessageIcon::None);
}

} // namespace commands
