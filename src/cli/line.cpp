// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"

#include "output.h"

#include "commands/resultjson.h"
#include "core/channels.h"
#include "core/frames.h"
#include "serial/commcontrol.h"
#include "serial/settingsfile.h"
#include "serial/settingslocation.h"
#include "serial/transports.h"

#include <algorithm>
#include <QRegularExpression>

namespace cli {

namespace {

// How long the opening of a line over TCP waits for the connection.
constexpr int kConnectWaitMs = 3000;

// A name of the form COMn (any case, n any whole number): it stands for a
// port of the window's list, never for a file of that name.
bool isComName(const QString& name) {
    static const QRegularExpression com(QStringLiteral("^COM[+-]?[0-9]+$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return com.match(name).hasMatch();
}

// The highest COM number the command line names: the window's list, COM1 to
// COM16, where the numbers are the program's own; on Windows, every port the
// system may have.
constexpr int kHighestComNumber = serial::kNativePortNaming == serial::PortNaming::System
                                      ? serial::kHighestSystemComNumber
                                      : core::kPortCount;

// n of a name COM1..COM<highest> (any case); nothing for any other name. The
// digits are looked at as text, so a number of any length never wraps into
// the list.
std::optional<int> comNumber(const QString& name) {
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const int n = m.capturedView(1).toInt();
    if (n > kHighestComNumber)
        return std::nullopt;
    return n;
}

QString noSuchPort(const QString& name) {
    return Texts::tr("no such port %1: the ports are COM1 to COM%2 (see 'sensortool-cli "
                     "ports') or a device path")
        .arg(name)
        .arg(kHighestComNumber);
}

} // namespace

QString settingsDirectory(const QString& programDir) {
    return serial::findSettingsDirectory(programDir, serial::userConfigDirectory());
}

Line::Line(const Options& options, QString programDir)
    : m_o(options), m_programDir(std::move(programDir)) {
    QObject::connect(&m_log, &commands::TrafficLogFile::failed, [this](const QString& reason) {
        complain(reason);
        m_outputFailed = true;
    });
}

Line::~Line() = default;

QString Line::settingsDir() const {
    return settingsDirectory(m_programDir);
}

core::JournalEntry Line::journalEntry(core::JournalKind kind, int address) const {
    return commands::journalEntry(kind, QStringLiteral("sensortool-cli"), m_portName, address);
}

void Line::journal(const core::JournalEntry& entry) {
    QString error;
    if (!commands::appendJournal(settingsDir(), entry, &error))
        complain(Texts::tr("warning: the journal %1 was not written: %2")
                     .arg(commands::journalPath(settingsDir()), error));
}

Exit Line::open() {
    // comm.set is only looked for when the port or the rate is not given.
    std::optional<serial::StoredSettings> stored;
    QString settingsPath;
    if (!m_o.port || !m_o.baud) {
        settingsPath = serial::settingsFilePath(settingsDir());
        stored = serial::readSettingsFile(settingsPath);
    }
    int rate = 9600;
    if (m_o.baud) {
        rate = *m_o.baud;
    } else if (stored && stored->rate != 0) {
        // The window opens no port at a saved rate outside its list; neither
        // does the command line, rather than another rate without a word. A
        // rate of 0 is the default rate, as for the window.
        if (std::find(core::kLineRates.begin(), core::kLineRates.end(), stored->rate) ==
            core::kLineRates.end()) {
            complain(Texts::tr("the rate %1 saved in %2 is none of 4800, 9600, 14400, 19200; use "
                               "--baud")
                         .arg(stored->rate)
                         .arg(settingsPath));
            return Exit::Port;
        }
        rate = stored->rate;
    }

    int comPort = 1;
    std::unique_ptr<serial::PortMap> map;
    if (m_o.port) {
        m_portName = *m_o.port;
        if (const auto n = comNumber(m_portName)) {
            comPort = *n;
            map = std::make_unique<serial::PortMap>(settingsDir());
        } else if (isComName(m_portName)) {
            complain(noSuchPort(m_portName));
            return Exit::Port;
        } else {
            // A device path or a URL stands for itself: no ports/ folder, no
            // enumeration.
            map = std::make_unique<serial::PortMap>(serial::PortMap::single(m_portName));
        }
    } else {
        if (!stored) {
            // A comm.set that is there but holds no port that can be read
            // names a port all the same: no port of the list (a number too
            // large to read, garbage), as a saved COM0 or COM300 is.
            if (const auto held = serial::readRegularFile(settingsPath, 64)) {
                const qsizetype comma = held->indexOf(',');
                const QString first = QString::fromLatin1(comma < 0 ? *held : held->left(comma))
                                          .simplified()
                                          .left(20);
                complain(Texts::tr("%1 (saved in %2)")
                             .arg(noSuchPort(QStringLiteral("COM") + first), settingsPath));
                return Exit::Port;
            }
            complain(Texts::tr("no port given and none saved in %1; use --port (see --help)")
                         .arg(settingsPath));
            return Exit::Usage;
        }
        comPort = stored->port;
        m_portName = QStringLiteral("COM%1").arg(comPort);
        if (comPort <= 0 || comPort > kHighestComNumber) {
            complain(Texts::tr("%1 (saved in %2)").arg(noSuchPort(m_portName), settingsPath));
            return Exit::Port;
        }
        map = std::make_unique<serial::PortMap>(settingsDir());
    }

    m_comm = makeControl(std::move(map));
    m_comm->setCommPort(comPort);
    m_comm->setSettings(QStringLiteral("%1,%2,8,%3")
                            .arg(rate)
                            .arg(QChar::fromLatin1(m_o.parity.value_or('N')))
                            .arg(m_o.stopBits.value_or(1)));
    if (!m_comm->setPortOpen(true)) {
        // The control names the port as COMn (device): a path given as it is
        // needs no second mention.
        QString reason = m_comm->lastError();
        const QString self = QStringLiteral("COM%1 (%2): ").arg(comPort).arg(m_portName);
        if (!comNumber(m_portName) && reason.startsWith(self))
            reason = reason.mid(self.size());
        complain(Texts::tr("cannot open %1: %2").arg(m_portName, reason));
        return Exit::Port;
    }
    if (!m_comm->characterTimeUs()) {
        QStringList unused;
        if (m_o.baud)
            unused << QStringLiteral("--baud");
        if (m_o.parity)
            unused << QStringLiteral("--parity");
        if (m_o.stopBits)
            unused << QStringLiteral("--stop-bits");
        if (!unused.isEmpty())
            complain(Texts::tr("note: over TCP (%1) these have no effect: %2")
                         .arg(m_portName, unused.join(QStringLiteral(", "))));
    }
    m_queue = std::make_unique<serial::LineEngine>(*m_comm);
    m_queue->setResponseTimeoutMs(m_o.timeoutMs.value_or(kDefaultTimeoutMs));
    m_monitor = std::make_unique<commands::Monitor>(*m_queue);
    m_exchanger = std::make_unique<commands::Exchanger>(m_queue->addClient());
    m_exchanger->setRetries(m_o.retries);
    if (!m_o.trafficLog.isEmpty()) {
        if (!m_log.open(m_o.trafficLog)) {
            complain(m_log.errorString());
            return Exit::Usage;
        }
        m_log.follow(*m_monitor);
    }
    return Exit::Ok;
}

void Line::tellLineState() {
    QObject::connect(
        m_comm.get(), &serial::SerialControl::lineLost, m_exchanger.get(),
        [](const QString& reason) { complain(Texts::tr("line lost: %1").arg(reason)); });
    QObject::connect(m_comm.get(), &serial::SerialControl::lineBack, m_exchanger.get(),
                     [](qint64 awayMs) {
                         complain(Texts::tr("line back after %1 s")
                                      .arg(QString::number(double(awayMs) / 1000, 'f', 1)));
                     });
    m_log.followLine(*m_comm);
}

std::unique_ptr<serial::SerialControl>
Line::makeControl(std::unique_ptr<serial::PortMap> map) const {
    auto control =
        std::make_unique<serial::CommControl>(std::move(*map), serial::linkedTransports());
    control->setOpenWaitMs(kConnectWaitMs);
    return control;
}

core::Task<commands::ExchangeOutcome> Line::measure(core::Frame request) {
    return m_exchanger->exchange(core::RequestKind::MeasurementRead, request);
}

core::Task<commands::ExchangeOutcome> Line::readParameter(int station, int parameter) {
    return m_exchanger->exchange(
        core::RequestKind::ParameterRead,
        core::parameterReadBytes(static_cast<std::uint8_t>(station), parameter));
}

Exit Line::failure(const commands::ExchangeOutcome& o, const QString& what) {
    switch (o.status) {
    case commands::ExchangeStatus::Stopped:
        complain(Texts::tr("%1: interrupted").arg(what));
        return Exit::NoReply;
    case commands::ExchangeStatus::NotSent:
        complain(Texts::tr("%1: the request could not be written to %2: %3")
                     .arg(what, m_portName, m_comm->lastError()));
        return Exit::Port;
    case commands::ExchangeStatus::PortLost:
        complain(Texts::tr("%1: the port was lost while waiting for the reply: %2")
                     .arg(what, m_comm->lastError()));
        return Exit::Port;
    case commands::ExchangeStatus::LineHeld:
        // The command line is the line's only client: nothing else holds it.
        complain(Texts::tr("%1: the line is held by another client").arg(what));
        return Exit::Port;
    case commands::ExchangeStatus::Done:
        break;
    }
    const core::Judgement& j = o.result.judgement;
    if (j.verdict == core::Verdict::Exception) {
        complain(Texts::tr("%1: the device refused (%2)").arg(what, verdictNamed(j)));
        return Exit::Refused;
    }
    if (j.verdict == core::Verdict::Gateway) {
        const int station = static_cast<std::uint8_t>(o.result.request.at(0));
        complain((j.exceptionCode == core::kGatewayPathUnavailable
                      ? Texts::tr("%1: gateway: no path to station %2 (%3)")
                      : Texts::tr("%1: gateway: no response from station %2 (%3)"))
                     .arg(what)
                     .arg(station)
                     .arg(commands::verdictWithCode(j.verdict, j.exceptionCode)));
        return Exit::NoReply;
    }
    complain(Texts::tr("%1: no valid reply (%2)").arg(what, core::verdictWord(j.verdict)));
    return Exit::NoReply;
}

} // namespace cli
