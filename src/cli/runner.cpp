// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner.h"

#include "interrupt.h"
#include "mqttreport.h"
#include "output.h"
#include "readings.h"

#include "commands/addresscheck.h"
#include "commands/commissioning.h"
#include "commands/resultjson.h"
#include "commands/scan.h"
#include "core/channels.h"
#include "core/exchange.h"
#include "core/frames.h"
#include "core/numbers.h"
#include "core/readingjson.h"
#include "core/reply.h"
#include "core/upload.h"
#include "serial/linecontrol.h"
#include "serial/outputfile.h"
#include "serial/portcontrol.h"
#include "serial/settingsfile.h"
#include "serial/settingslocation.h"
#include "serial/tcptransport.h"

#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace cli {

namespace {

// How often listen empties the receive side while it waits.
constexpr int kListenSliceMs = 1000;
// How long the opening of a line over TCP waits for the connection.
constexpr int kConnectWaitMs = 3000;

int code(Exit e) {
    return static_cast<int>(e);
}

// A name of the form COMn (any case, n any whole number): it stands for a
// port of the window's list, never for a file of that name.
bool isComName(const QString& name) {
    static const QRegularExpression com(QStringLiteral("^COM[+-]?[0-9]+$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return com.match(name).hasMatch();
}

// n of a name COM1..COM16 (any case); nothing for any other name. The digits
// are looked at as text, so a number of any length never wraps into the list.
std::optional<int> comNumber(const QString& name) {
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]?)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const int n = m.capturedView(1).toInt();
    if (n > core::kPortCount)
        return std::nullopt;
    return n;
}

// The text of a reason the command line gives, marked with QT_TRANSLATE_NOOP:
// in the run's language for a person, as written (English) in JSON for a script.
QString phrase(const char* source, bool translated) {
    return translated ? Texts::tr(source) : QString::fromLatin1(source);
}

const char* const kInterrupted = QT_TRANSLATE_NOOP("cli", "interrupted");

QString noSuchPort(const QString& name) {
    return Texts::tr("no such port %1: the ports are COM1 to COM%2 (see 'sensortool-cli "
                     "ports') or a device path")
        .arg(name)
        .arg(core::kPortCount);
}

core::Reading readingOf(const commands::ExchangeOutcome& o) {
    return core::readingOf(o.result, QDateTime::currentDateTime());
}

bool stderrIsTerminal() {
#ifdef Q_OS_UNIX
    return ::isatty(STDERR_FILENO) == 1;
#else
    return false;
#endif
}

} // namespace

Runner::Runner(Options options, QString programDir, Interrupts& interrupts)
    : m_o(std::move(options)), m_programDir(std::move(programDir)), m_interrupts(interrupts) {
    QObject::connect(&m_log, &commands::TrafficLogFile::failed, [this](const QString& reason) {
        complain(reason);
        m_outputFailed = true;
    });
}

Runner::~Runner() = default;

int Runner::run() {
    const int rc = runCommand();
    // An output that failed along the way makes a run that otherwise went
    // well fail; a run that failed for another reason keeps its own code.
    if (rc == code(Exit::Ok) && (m_outputFailed || Output::failed()))
        return code(Exit::Output);
    return rc;
}

int Runner::runCommand() {
    if (m_o.command == Command::Ports)
        return ports();
    if (const int rc = openLine(); rc != 0)
        return rc;
    QObject::connect(&m_interrupts, &Interrupts::interrupted, m_exchanger.get(),
                     &commands::Exchanger::stop);
    switch (m_o.command) {
    case Command::Read:
        return read();
    case Command::Poll:
        return poll();
    case Command::Listen:
        return listen();
    case Command::ParamGet:
        return paramGet();
    case Command::ParamSet:
        return paramSet();
    case Command::AddressGet:
        return addressGet();
    case Command::AddressSet:
        return addressSet();
    case Command::Scan:
        return scan();
    case Command::Record:
        return record();
    case Command::Ports:
        break;
    }
    return code(Exit::Ok);
}

QString Runner::settingsDirectory() const {
    // Where the window keeps comm.set and ports/: beside a portable copy, in the configuration
    // folder of an installed one.
    return serial::findSettingsDirectory(m_programDir, serial::userConfigDirectory());
}

int Runner::openLine() {
    // comm.set is only looked for when the port or the rate is not given.
    std::optional<serial::StoredSettings> stored;
    QString settingsPath;
    if (!m_o.port || !m_o.baud) {
        settingsPath = serial::settingsFilePath(settingsDirectory());
        stored = serial::readSettingsFile(settingsPath);
    }
    int rate = 9600;
    if (m_o.baud)
        rate = *m_o.baud;
    else if (stored && std::find(core::kLineRates.begin(), core::kLineRates.end(), stored->rate) !=
                           core::kLineRates.end())
        rate = stored->rate;

    int comPort = 1;
    std::unique_ptr<serial::PortMap> map;
    if (m_o.port) {
        m_portName = *m_o.port;
        if (const auto n = comNumber(m_portName)) {
            comPort = *n;
            map = std::make_unique<serial::PortMap>(settingsDirectory());
        } else if (isComName(m_portName)) {
            complain(noSuchPort(m_portName));
            return code(Exit::Port);
        } else if (!serial::looksLikeLineUrl(m_portName)) {
            // A device path stands for itself: no ports/ folder, no enumeration.
            const QString device = m_portName;
            map = std::make_unique<serial::PortMap>(QString(),
                                                    [device] { return QStringList{device}; });
        }
    } else {
        if (!stored || stored->port <= 0) {
            complain(Texts::tr("no port given and none saved in %1; use --port (see --help)")
                         .arg(settingsPath));
            return code(Exit::Usage);
        }
        comPort = stored->port;
        m_portName = QStringLiteral("COM%1").arg(comPort);
        if (comPort > core::kPortCount) {
            complain(Texts::tr("%1 (saved in %2)").arg(noSuchPort(m_portName), settingsPath));
            return code(Exit::Port);
        }
        map = std::make_unique<serial::PortMap>(settingsDirectory());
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
        return code(Exit::Port);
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
    m_monitor = std::make_unique<commands::Monitor>(*m_comm);
    m_monitor->setResponseTimeoutMs(m_o.timeoutMs.value_or(kDefaultTimeoutMs));
    m_queue = std::make_unique<commands::LineQueue>(*m_comm);
    m_queue->watch(*m_monitor);
    m_exchanger = std::make_unique<commands::Exchanger>(m_queue->addClient(), *m_monitor);
    m_exchanger->setRetries(m_o.retries);
    if (!m_o.trafficLog.isEmpty()) {
        if (!m_log.open(m_o.trafficLog)) {
            complain(m_log.errorString());
            return code(Exit::Usage);
        }
        m_log.follow(*m_monitor);
    }
    return 0;
}

std::unique_ptr<serial::SerialControl>
Runner::makeControl(std::unique_ptr<serial::PortMap> map) const {
    if (!map) {
        auto line = std::make_unique<serial::LineControl>(
            std::make_unique<serial::TcpTransport>(*serial::parseLineUrl(m_portName)));
        line->setOpenWaitMs(kConnectWaitMs);
        return line;
    }
    auto control = std::make_unique<serial::PortControl>(std::move(*map));
    control->setOpenWaitMs(kConnectWaitMs);
    return control;
}

// How long `ports` waits for a gateway's connection: sixteen entries must not
// take a minute.
constexpr int kPortsConnectWaitMs = 1000;

int Runner::ports() {
    const serial::PortMap map(settingsDirectory());
    const QList<serial::PortEntry> entries = map.describeAll(core::kPortCount);
    for (int n = 1; n <= core::kPortCount; ++n) {
        const serial::PortEntry& e = entries[n - 1];
        QString reason = e.reason;
        bool opens = false;
        if (const auto url = serial::parseLineUrl(e.device)) {
            // A gateway: it opens when its connection can be made.
            serial::TcpTransport line(*url);
            opens = line.open(kPortsConnectWaitMs);
            if (opens)
                line.close();
            else if (reason.isEmpty())
                reason = line.errorString();
        } else if (!e.device.isEmpty()) {
            QSerialPort port(e.device);
            opens = port.open(QIODevice::ReadWrite);
            if (opens)
                port.close();
            else if (reason.isEmpty())
                reason = port.errorString();
        }
        const QString name = QStringLiteral("COM%1").arg(n);
        const QString device = e.device.isEmpty() ? QStringLiteral("-") : e.device;
        Output(m_o.json).result(
            QStringLiteral("%1  %2  %3")
                .arg(name, device,
                     opens ? Texts::tr("opens") : Texts::tr("does not open: %1").arg(reason)),
            QJsonObject{{"port", name},
                        {"device", e.device.isEmpty() ? QJsonValue() : e.device},
                        {"opens", opens},
                        {"reason", opens ? QJsonValue() : reason}});
    }
    return code(Exit::Ok);
}

core::Frame Runner::measurementFrame(int station) const {
    core::MeasurementRead read = m_o.read;
    read.station = static_cast<std::uint8_t>(station);
    return core::measurementReadBytes(read);
}

commands::ExchangeOutcome Runner::measure(int station) {
    return m_exchanger->exchange(core::RequestKind::MeasurementRead, measurementFrame(station));
}

commands::ExchangeOutcome Runner::readParameter(int station) {
    return m_exchanger->exchange(
        core::RequestKind::ParameterRead,
        core::parameterReadBytes(static_cast<std::uint8_t>(station), m_o.parameter));
}

int Runner::failure(const commands::ExchangeOutcome& o, const QString& what) {
    switch (o.status) {
    case commands::ExchangeStatus::Stopped:
        complain(Texts::tr("%1: interrupted").arg(what));
        return code(Exit::NoReply);
    case commands::ExchangeStatus::NotSent:
        complain(Texts::tr("%1: the request could not be written to %2: %3")
                     .arg(what, m_portName, m_comm->lastError()));
        return code(Exit::Port);
    case commands::ExchangeStatus::PortLost:
        complain(Texts::tr("%1: the port was lost while waiting for the reply: %2")
                     .arg(what, m_comm->lastError()));
        return code(Exit::Port);
    case commands::ExchangeStatus::LineHeld:
        // The command line is the line's only client: nothing else holds it.
        complain(Texts::tr("%1: the line is held by another client").arg(what));
        return code(Exit::Port);
    case commands::ExchangeStatus::Done:
        break;
    }
    const core::Judgement& j = o.result.judgement;
    if (j.verdict == core::Verdict::Exception) {
        complain(Texts::tr("%1: the device refused (%2)")
                     .arg(what, commands::verdictWithCode(j.verdict, j.exceptionCode)));
        return code(Exit::Refused);
    }
    complain(Texts::tr("%1: no valid reply (%2)").arg(what, core::verdictWord(j.verdict)));
    return code(Exit::NoReply);
}

QList<int> Runner::stationsAddressed() const {
    return m_o.stations.isEmpty() ? QList<int>{m_o.address} : m_o.stations;
}

int Runner::readStations() {
    const Output out(m_o.json);
    QStringList failing;
    for (int station : m_o.stations) {
        const commands::ExchangeOutcome o = measure(station);
        if (o.status != commands::ExchangeStatus::Done)
            return failure(o, Texts::tr("read at %1").arg(station));
        const core::Reading r = readingOf(o);
        if (out.json())
            out.object(core::readingJsonObject(r));
        else
            out.text(readingLine(r, true));
        if (!r.ok()) {
            failure(o, Texts::tr("read at %1").arg(station));
            failing << QString::number(station);
        }
    }
    if (!failing.isEmpty()) {
        complain(Texts::tr("read failed at stations %1").arg(failing.join(QStringLiteral(", "))));
        return code(Exit::NoReply);
    }
    return code(Exit::Ok);
}

int Runner::read() {
    if (m_o.stations.size() > 1)
        return readStations();
    const commands::ExchangeOutcome o = measure(m_o.address);
    const core::Reading r = readingOf(o);
    const Output out(m_o.json);
    if (out.json() && o.done())
        out.object(core::readingJsonObject(r));
    if (!o.ok())
        return failure(o, Texts::tr("read at %1").arg(m_o.address));
    if (!out.json()) {
        for (std::size_t k = 0; k < r.values.size(); ++k)
            if (!r.values[k].isEmpty())
                out.text(QStringLiteral("%1 %2").arg(QLatin1String(core::kChannels[k].key),
                                                     channelText(k, r.values[k])));
        QStringList regs;
        for (std::uint16_t reg : r.registers)
            regs << QString::number(reg);
        out.text(QStringLiteral("registers %1").arg(regs.join(u' ')));
        out.text(QStringLiteral("rtt %1 ms").arg(r.rttMs.value_or(0), 0, 'f', 1));
    }
    return code(Exit::Ok);
}

int Runner::poll() {
    ReadingOutputs outputs(m_o);
    if (const int rc = outputs.open(); rc != 0)
        return rc;
    const QList<int> stations = stationsAddressed();
    const bool several = stations.size() > 1;
    // The same requests every round: their fields are parsed once.
    QList<core::Frame> requests;
    for (int station : stations)
        requests << measurementFrame(station);
    int intervalMs = m_o.intervalMs;
    if (several) {
        // A round cannot be shorter than its exchanges on the line.
        const qint64 roundUs = core::pollRoundUs(requests, m_comm->characterTimeUs());
        const int roundMs = static_cast<int>((roundUs + 999) / 1000);
        if (roundMs > intervalMs) {
            say(Texts::tr("poll: a round of %1 stations takes at least %2 ms on the line; the "
                          "interval is %2 ms, not %3")
                    .arg(stations.size())
                    .arg(roundMs)
                    .arg(intervalMs));
            intervalMs = roundMs;
        }
    }
    int rounds = 0;
    int polls = 0;
    int failed = 0;
    // Each station's polls as they ended (after the retries), for the summary.
    core::ExchangeStats perStation;
    std::map<int, std::int64_t> unsent;
    QElapsedTimer since;
    QString loss; // the loss of a line over TCP last told
    bool ended = false;
    while (!ended && (m_o.count == 0 || rounds < m_o.count)) {
        since.start();
        for (qsizetype i = 0; i < requests.size() && !ended; ++i) {
            const commands::ExchangeOutcome o =
                m_exchanger->exchange(core::RequestKind::MeasurementRead, requests[i]);
            if (o.status == commands::ExchangeStatus::Stopped) {
                ended = true;
                break;
            }
            ++polls;
            if (o.status == commands::ExchangeStatus::NotSent ||
                o.status == commands::ExchangeStatus::PortLost) {
                if (!m_comm->reconnects())
                    return failure(o, QStringLiteral("poll"));
                // A line over TCP comes back on a later request: the poll failed
                // and goes on. Each loss is told once.
                if (m_comm->lastError() != loss)
                    complain(QStringLiteral("poll: %1").arg(loss = m_comm->lastError()));
                ++failed;
                ++unsent[stations[i]];
                continue;
            }
            loss.clear();
            const core::Reading r = readingOf(o);
            if (!r.ok())
                ++failed;
            perStation.add(r.address, r.verdict, r.rttMs);
            // Nobody reads on (a closed pipe) or nothing more fits: the run ends
            // as an interrupt would end it, its reading recorded and published.
            if (!outputs.put(r, several))
                ended = true;
        }
        if (ended)
            break;
        ++rounds;
        if ((m_o.count != 0 && rounds >= m_o.count) ||
            !m_exchanger->pause(std::max<int>(0, intervalMs - int(since.elapsed()))))
            break;
    }
    outputs.stop();
    say(m_monitor->stats().consoleSummary());
    QStringList failing;
    if (several) {
        for (int station : stations) {
            say(stationSummary(perStation, station, unsent[station]));
            if (perStation.forAddress(station).count(core::Verdict::Ok) <
                perStation.forAddress(station).requests + unsent[station])
                failing << QString::number(station);
        }
    }
    m_outputFailed = m_outputFailed || outputs.csvFailed();
    const bool delivered = outputs.delivered();
    if (failed > 0) {
        if (several)
            complain(Texts::tr("%1 of %2 polls failed, at stations %3")
                         .arg(failed)
                         .arg(polls)
                         .arg(failing.join(QStringLiteral(", "))));
        else
            complain(Texts::tr("%1 of %2 polls failed").arg(failed).arg(polls));
        return code(Exit::NoReply);
    }
    return code(delivered ? Exit::Ok : Exit::MqttUndelivered);
}

int Runner::listen() {
    ReadingOutputs outputs(m_o);
    if (const int rc = outputs.open(); rc != 0)
        return rc;
    int good = 0;
    int filtered = 0;
    std::array<int, core::kUploadFaultCount> bad{};
    bool ended = false;
    // Nothing is sent: every frame the monitor hears between two silences is
    // taken for uploads, cut by length.
    QObject::connect(
        m_monitor.get(), &commands::Monitor::traffic, m_exchanger.get(),
        [&](const commands::TrafficEvent& e) {
            if (e.direction != core::Direction::Rx)
                return;
            for (const QByteArray& frame : core::splitUploads(e.bytes)) {
                if (ended)
                    return;
                const core::DecodedUpload d = core::decodeUpload(frame, e.time);
                if (!d.ok()) {
                    ++bad[static_cast<std::size_t>(*d.fault)];
                    complain(Texts::tr("no upload (%1): %2")
                                 .arg(core::uploadFaultWord(*d.fault),
                                      QString::fromLatin1(frame.toHex(' ').toUpper())));
                    continue;
                }
                if (!m_o.stations.isEmpty() && !m_o.stations.contains(d.reading.address)) {
                    ++filtered;
                    say(Texts::tr("upload from station %1 left out: not in --addr")
                            .arg(d.reading.address));
                    continue;
                }
                ++good;
                if (!outputs.put(d.reading, true) || (m_o.count != 0 && good >= m_o.count)) {
                    ended = true;
                    m_exchanger->stop();
                }
            }
        });
    bool lost = false;
    while (!ended && m_exchanger->pause(kListenSliceMs)) {
        if (!m_comm->portOpen()) {
            lost = true;
            break;
        }
        // The monitor has seen the bytes as they came: the receive side keeps none.
        m_exchanger->comm().input();
    }
    outputs.stop();
    int badFrames = 0;
    QStringList counts{QStringLiteral("uploads %1").arg(good)};
    for (int f = 0; f < core::kUploadFaultCount; ++f) {
        counts << QStringLiteral("%1 %2")
                      .arg(core::uploadFaultWord(static_cast<core::UploadFault>(f)))
                      .arg(bad[static_cast<std::size_t>(f)]);
        badFrames += bad[static_cast<std::size_t>(f)];
    }
    counts << QStringLiteral("filtered %1").arg(filtered);
    say(counts.join(QStringLiteral(", ")));
    m_outputFailed = m_outputFailed || outputs.csvFailed();
    const bool delivered = outputs.delivered();
    if (lost) {
        complain(Texts::tr("listen: the port was lost: %1").arg(m_comm->lastError()));
        return code(Exit::Port);
    }
    if (good == 0) {
        QStringList named;
        for (int station : m_o.stations)
            named << QString::number(station);
        complain(named.isEmpty() ? Texts::tr("no upload heard")
                                 : Texts::tr("no upload heard from station %1")
                                       .arg(named.join(QStringLiteral(", "))));
        return code(Exit::NoReply);
    }
    if (badFrames > 0) {
        complain(Texts::tr("%1 frames heard were no upload").arg(badFrames));
        return code(Exit::NoReply);
    }
    return code(delivered ? Exit::Ok : Exit::MqttUndelivered);
}

int Runner::paramGet() {
    const commands::ExchangeOutcome o = readParameter(m_o.address);
    const QString what = QStringLiteral("param get %1").arg(m_o.parameter + 1);
    const QList<std::uint16_t> regs = core::registersOf(o.result.reply);
    if (!o.ok() || regs.isEmpty())
        return failure(o, what);
    const QString text = core::formatParameter(m_o.parameter, regs.front());
    Output(m_o.json).result(
        text, QJsonObject{{"address", m_o.address},
                          {"parameter", m_o.parameter + 1},
                          {"value", text},
                          {"register", regs.front()},
                          {"verdict", core::verdictWord(o.result.judgement.verdict)}});
    return code(Exit::Ok);
}

int Runner::paramSet() {
    const std::uint16_t value = *commands::parameterRegisterValue(m_o.parameter, m_o.value);
    const QString what = QStringLiteral("param set %1").arg(m_o.parameter + 1);
    const commands::ExchangeOutcome write = m_exchanger->exchange(
        core::RequestKind::ParameterWrite,
        core::parameterWriteBytes(static_cast<std::uint8_t>(m_o.address), m_o.parameter, value));
    if (write.status != commands::ExchangeStatus::Done ||
        write.result.judgement.verdict == core::Verdict::Exception)
        return failure(write, what);
    if (!write.ok())
        complain(Texts::tr("%1: the write got no valid reply (%2); reading back")
                     .arg(what, core::verdictWord(write.result.judgement.verdict)));
    const commands::ExchangeOutcome back = readParameter(m_o.address);
    const QList<std::uint16_t> regs = core::registersOf(back.result.reply);
    if (!back.ok() || regs.isEmpty())
        return failure(back, what + Texts::tr(" (read back)"));
    const QString written = core::formatParameter(m_o.parameter, value);
    const QString readBack = core::formatParameter(m_o.parameter, regs.front());
    const bool verified = regs.front() == value;
    Output(m_o.json).result(Texts::tr("written %1, read back %2").arg(written, readBack),
                            QJsonObject{{"address", m_o.address},
                                        {"parameter", m_o.parameter + 1},
                                        {"written", written},
                                        {"register", value},
                                        {"read_back", readBack},
                                        {"read_back_register", regs.front()},
                                        {"verified", verified}});
    if (!verified) {
        complain(Texts::tr("%1: the device holds %2, not %3").arg(what, readBack, written));
        return code(Exit::Refused);
    }
    return code(Exit::Ok);
}

int Runner::addressGet() {
    const commands::ExchangeOutcome o =
        m_exchanger->exchange(core::RequestKind::AddressQuery, core::addressQueryBytes());
    if (!o.ok())
        return failure(o, QStringLiteral("address get"));
    const int address = static_cast<std::uint8_t>(o.result.reply[3]);
    Output(m_o.json).result(
        QString::number(address),
        QJsonObject{{"address", address},
                    {"rtt_ms", commands::roundTripJson(o.result.rttMs)},
                    {"verdict", core::verdictWord(o.result.judgement.verdict)}});
    return code(Exit::Ok);
}

int Runner::addressSet() {
    const int from = m_o.address;
    const int to = static_cast<int>(*core::integerPartByte(m_o.newAddress));
    const commands::ExchangeOutcome change = m_exchanger->exchange(
        core::RequestKind::AddressChange,
        core::addressChangeBytes(static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)));
    if (change.status != commands::ExchangeStatus::Done)
        return failure(change, QStringLiteral("address set"));
    const core::Judgement& cj = change.result.judgement;
    // A refusal comes from the old address, which the device keeps.
    if (cj.verdict == core::Verdict::Exception)
        return failure(change, QStringLiteral("address set %1").arg(to));

    // Verified takes the change's own reply from the new address, then an
    // answer there and none at the old address.
    const commands::AddressCheck check =
        commands::checkAddress(*m_exchanger, change.result, m_o.read);
    const commands::ExchangeOutcome& atNew = check.atNew;
    const std::optional<commands::ExchangeOutcome>& atOld = check.atOld;
    const bool newAnswers = check.newAnswers();
    const bool oldAnswers = check.oldAnswers();
    const bool verified = check.verified();
    // Why it is not verified: in English in JSON, in the run's language on the text line.
    const auto why = [&](bool translated) {
        if (!check.changeAnswered())
            return cj.verdict == core::Verdict::Timeout
                       ? phrase(QT_TRANSLATE_NOOP("cli", "no reply to the change"), translated)
                       : phrase(QT_TRANSLATE_NOOP("cli", "no valid reply to the change (%1)"),
                                translated)
                             .arg(core::verdictWord(cj.verdict));
        if (!newAnswers)
            return phrase(QT_TRANSLATE_NOOP("cli", "no answer at %1"), translated).arg(to);
        if (oldAnswers)
            return phrase(QT_TRANSLATE_NOOP("cli", "the old address %1 still answers"), translated)
                .arg(from);
        if (!verified)
            return phrase(kInterrupted, translated);
        return QString();
    };

    const auto describe = [](const commands::ExchangeOutcome& o, bool translated) {
        if (!o.done())
            return phrase(kInterrupted, translated);
        const core::Reading r = core::readingOf(o.result, {});
        QString s = commands::verdictWithCode(r.verdict, r.exceptionCode);
        if (r.ok())
            s += QStringLiteral("  ") + valuesText(r);
        return s;
    };
    const Output out(m_o.json);
    if (out.json()) {
        out.object(
            QJsonObject{{"address", to},
                        {"previous_address", from},
                        {"change", commands::verdictWithCode(cj.verdict, cj.exceptionCode)},
                        {"at_new", describe(atNew, false)},
                        {"at_old", atOld ? QJsonValue(describe(*atOld, false)) : QJsonValue()},
                        {"verified", verified},
                        {"reason", verified ? QJsonValue() : why(false)}});
    } else {
        out.text(Texts::tr("change %1 -> %2: %3")
                     .arg(from)
                     .arg(to)
                     .arg(commands::verdictWithCode(cj.verdict, cj.exceptionCode)));
        out.text(Texts::tr("at %1: %2").arg(to).arg(describe(atNew, true)));
        if (atOld)
            out.text(Texts::tr("at %1: %2").arg(from).arg(describe(*atOld, true)));
        out.text(verified ? Texts::tr("address verified: %1").arg(to)
                          : Texts::tr("address not verified: %1").arg(why(true)));
    }
    if (verified)
        return code(Exit::Ok);
    if (!newAnswers)
        say(Texts::tr("warning: the device does not answer at its new address %1").arg(to));
    else if (!check.changeAnswered())
        // Without the change's reply, what answers there may have been there before.
        say(Texts::tr("warning: a device answers at %1, but the change got no reply: it "
                      "may be another device that already has address %1")
                .arg(to));
    if (oldAnswers)
        say(Texts::tr("warning: the old address %1 still answers").arg(from));
    return code(check.changeAnswered() ? Exit::Refused : Exit::NoReply);
}

int Runner::scan() {
    commands::ScanPlan plan;
    plan.from = m_o.from;
    plan.to = m_o.to;
    plan.bauds = m_o.bauds;
    plan.timeoutMs = m_o.timeoutMs.value_or(0);
    commands::Scanner scanner(*m_exchanger);
    QObject::connect(&m_interrupts, &Interrupts::interrupted, &scanner, &commands::Scanner::stop);
    const Output out(m_o.json);
    // On a terminal, one line that says how far the scan got, overwritten at
    // every address and cleared before anything else is said; never in a
    // pipe, nor beside JSON.
    const bool progress = !m_o.json && stderrIsTerminal();
    const auto clearProgress = [progress] {
        if (progress)
            std::fputs("\r\033[K", stderr);
    };
    int answered = 0;
    QObject::connect(&scanner, &commands::Scanner::responder, [&](const commands::Responder& r) {
        clearProgress();
        ++answered;
        QJsonObject json = core::readingJsonObject(r.reading);
        json.insert("address", r.address);
        json.insert("baud", r.baud);
        json.insert("warning", r.warning.isEmpty() ? QJsonValue() : r.warning);
        json.insert("via_address_query", r.viaAddressQuery);
        json.insert("late", r.late);
        QString line =
            QStringLiteral("address %1  baud %2  %3")
                .arg(r.address)
                .arg(r.baud)
                .arg(commands::verdictWithCode(r.reading.verdict, r.reading.exceptionCode));
        if (r.reading.ok())
            line += QStringLiteral("  %1  rtt %2 ms")
                        .arg(valuesText(r.reading))
                        .arg(r.rttMs.value_or(0), 0, 'f', 1);
        if (r.viaAddressQuery)
            line += Texts::tr("  (found by the address query)");
        if (r.late)
            line += r.rttMs ? Texts::tr("  (late, %1 ms)").arg(qRound(*r.rttMs))
                            : Texts::tr("  (late)");
        if (!r.warning.isEmpty())
            line += Texts::tr("  warning: ") + r.warning;
        out.result(line, json);
    });
    QObject::connect(&scanner, &commands::Scanner::addressQueryGarbled,
                     [&](int baud, core::Verdict v) {
                         clearProgress();
                         say(Texts::tr("warning: the address query at %1 baud got a garbled "
                                       "reply (%2): several sensors answer")
                                 .arg(baud)
                                 .arg(core::verdictWord(v)));
                     });
    if (progress)
        QObject::connect(&scanner, &commands::Scanner::addressTried,
                         [&answered](int baud, int tried, int addresses) {
                             std::fprintf(stderr, "\r\033[Kscan %d: %d/%d, %d found", baud, tried,
                                          addresses, answered);
                             std::fflush(stderr);
                         });
    const QList<commands::Responder> found = scanner.run(plan);
    clearProgress();
    const commands::ScanSummary& summary = scanner.summary();
    if (summary.strayBytes > 0)
        say(Texts::tr("dropped %1 stray bytes: no reply to the scan's requests")
                .arg(summary.strayBytes));
    if (summary.portLost) {
        complain((summary.lastTried ? Texts::tr("scan incomplete, last address tried %1 at %2 baud")
                                          .arg(*summary.lastTried)
                                          .arg(summary.lastTriedBaud)
                                    : Texts::tr("scan incomplete, no address tried")) +
                 Texts::tr(": the port was lost: %1").arg(summary.portError));
        return code(Exit::Port);
    }
    if (scanner.stopped())
        say(Texts::tr("scan interrupted"));
    if (found.isEmpty()) {
        complain(Texts::tr("no station answered"));
        return code(Exit::NoReply);
    }
    return code(Exit::Ok);
}

// The command line links no Qt Gui, and drawing text needs a GUI application's fonts, which a
// process that runs as a core application cannot have: the window's program beside this one
// renders the record's JSON, on the offscreen platform, with the window's own page code.
bool Runner::renderPdf(QString* error) const {
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("sensortool.exe");
#else
    const QString program = QStringLiteral("sensortool");
#endif
    QProcess render;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    render.setProcessEnvironment(env);
    render.start(QDir(QCoreApplication::applicationDirPath()).filePath(program),
                 {QStringLiteral("--record-pdf"), m_o.file, m_o.pdf});
    if (!render.waitForStarted()) {
        *error = render.errorString();
        return false;
    }
    if (!render.waitForFinished(60000) || render.exitStatus() != QProcess::NormalExit ||
        render.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(render.readAllStandardError()).trimmed();
        *error = said.isEmpty() ? QStringLiteral("%1 ended without writing it").arg(program) : said;
        return false;
    }
    return true;
}

int Runner::record() {
    // The record goes out only after four reads: a file that could not be
    // written is found before anything is sent.
    QString error;
    for (const QString& out : {m_o.file, m_o.pdf})
        if (!out.isEmpty() && !serial::checkWritableOutput(out, &error)) {
            complain(Texts::tr("cannot write %1: %2").arg(out, error));
            return code(Exit::Usage);
        }
    commands::CommissioningRecorder recorder(*m_exchanger, m_portName);
    // A record cut short by Ctrl-C, or by a port that went away.
    bool signalled = false;
    const QMetaObject::Connection watch = QObject::connect(&m_interrupts, &Interrupts::interrupted,
                                                           [&signalled] { signalled = true; });
    const commands::CommissioningRecord rec = recorder.gather(m_o.address, m_o.note);
    QObject::disconnect(watch);
    if (!commands::writeRecordJson(rec, m_o.file, &error)) {
        complain(Texts::tr("cannot write %1: %2").arg(m_o.file, error));
        return code(Exit::Usage);
    }
    if (!m_o.pdf.isEmpty() && !renderPdf(&error)) {
        complain(Texts::tr("record written to %1, but not the PDF %2: %3")
                     .arg(m_o.file, m_o.pdf, error));
        return code(Exit::Usage);
    }
    Output(m_o.json).result(Texts::tr("record written to %1").arg(m_o.file),
                            QJsonObject{{"address", m_o.address},
                                        {"file", m_o.file},
                                        {"complete", rec.complete()},
                                        {"interrupted", rec.interrupted()}});
    if (rec.complete())
        return code(Exit::Ok);
    if (rec.interrupted() && !signalled) {
        complain(Texts::tr("record: the port was lost: %1; not done: %2")
                     .arg(m_comm->lastError(), rec.stepsNotDone().join(QStringLiteral(", "))));
        return code(Exit::Port);
    }
    if (rec.interrupted()) {
        complain(Texts::tr("record interrupted; not done: %1")
                     .arg(rec.stepsNotDone().join(QStringLiteral(", "))));
        return code(Exit::NoReply);
    }
    const bool refusal =
        rec.reading.verdict == core::Verdict::Exception ||
        std::any_of(rec.parameters.begin(), rec.parameters.end(),
                    [](const auto& p) { return p.verdict == core::Verdict::Exception; });
    if (refusal) {
        complain(Texts::tr("record: the device refused a read; see the record's verdicts"));
        return code(Exit::Refused);
    }
    complain(Texts::tr("record: some reads got no valid reply; see the record's verdicts"));
    return code(Exit::NoReply);
}

} // namespace cli
