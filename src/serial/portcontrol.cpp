// SPDX-License-Identifier: GPL-3.0-or-later
#include "portcontrol.h"

namespace serial {

// The members are initialised in the order of their declaration, so m_map takes its copy before
// map is moved into m_serial.
PortControl::PortControl(PortMap map, TcpTransportFactory tcp, QObject* parent)
    : SerialControl(parent), m_map(map), m_tcp(std::move(tcp)), m_serial(std::move(map)) {
    follow(m_serial);
}

PortControl::~PortControl() = default;

// Passes the signals on as this object's own, so listeners stay connected whichever control is
// active.
void PortControl::follow(SerialControl& control) {
    connect(&control, &SerialControl::OnComm, this, &SerialControl::OnComm);
    connect(&control, &SerialControl::frameWritten, this, &SerialControl::frameWritten);
    connect(&control, &SerialControl::bytesArrived, this, &SerialControl::bytesArrived);
}

bool PortControl::setCommPort(int n) {
    // Covers an open line too, of which m_serial knows nothing.
    if (portOpen())
        return false;
    return m_serial.setCommPort(n);
}

bool PortControl::setSettings(const QString& settings) {
    // The serial control gets the same settings because it is the one that keeps them once the
    // line is closed. If the line refuses, the serial control's stay unchanged.
    if (m_line)
        return m_line->setSettings(settings) && m_serial.setSettings(settings);
    return m_serial.setSettings(settings);
}

bool PortControl::setRThreshold(int n) {
    if (m_line)
        return m_line->setRThreshold(n) && m_serial.setRThreshold(n);
    return m_serial.setRThreshold(n);
}

QString PortControl::lastError() const {
    return m_error.isEmpty() || m_line ? active().lastError() : m_error;
}

bool PortControl::setPortOpen(bool open) {
    if (!open) {
        if (m_line) {
            // Closing may come from a handler of the line's own OnComm.
            m_line->setPortOpen(false);
            // Disconnected first, so nothing the line still emits before its deletion reaches the
            // listeners.
            m_line->disconnect(this);
            m_line.release()->deleteLater();
        }
        return m_serial.setPortOpen(false);
    }
    if (portOpen())
        return false;
    m_error.clear();
    // The serial control holds the chosen number while no line is open.
    const int n = m_serial.commPort();
    const QString entry = m_map.deviceFor(n);
    if (!looksLikeLineUrl(entry))
        return m_serial.setPortOpen(true);
    const std::optional<LineUrl> url = parseLineUrl(entry);
    if (!url) {
        m_error = QStringLiteral("COM%1: '%2' is no tcp://HOST:PORT or rtu+tcp://HOST:PORT")
                      .arg(n)
                      .arg(entry);
        return false;
    }
    QString why = QStringLiteral("this program has no TCP transport");
    // Without a factory, why keeps the text set above; otherwise the factory may replace it.
    std::unique_ptr<Transport> transport = m_tcp ? m_tcp(*url, &why) : nullptr;
    if (!transport) {
        m_error = QStringLiteral("COM%1: %2").arg(n).arg(why);
        return false;
    }
    auto line = std::make_unique<LineControl>(std::move(transport));
    line->setOpenWaitMs(m_openWaitMs);
    line->setCommPort(n);
    line->setSettings(m_serial.settings());
    line->setRThreshold(m_serial.rThreshold());
    if (!line->setPortOpen(true)) {
        m_error = line->lastError();
        return false;
    }
    // Followed and kept only once open: a line that fails is destroyed here, and its signals
    // during the opening are not passed on.
    follow(*line);
    m_line = std::move(line);
    return true;
}

} // namespace serial
