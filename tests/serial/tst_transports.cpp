// SPDX-License-Identifier: GPL-3.0-or-later
// The line over TCP with real peers: Modbus TCP against a libmodbus server,
// RTU over TCP through socat to sensorsim on a pty, a gateway that goes away
// and comes back, and the parity and stop bits the tool sets on a serial port.
#include "clirun.h"
#include "linepeers.h"
#include "taskwait.h"

#include "commands/exchanger.h"
#include "commands/monitor.h"
#include "core/frames.h"
#include "serial/commcontrol.h"
#include "serial/serialporttransport.h"
#include "serial/tcptransport.h"

#include <csignal>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <termios.h>
#include <unistd.h>

#if !defined(MODBUS_TCP_SERVER_PATH) || !defined(TCP_MODULE_PATH) ||                               \
    !defined(NO_FACTORY_MODULE_PATH)
#error "the test's Modbus TCP server and the modules under test must be named"
#endif

namespace {

// What the server's registers 0..3 hold, as the read prints them.
const QString kRegisters = QStringLiteral("registers 1234 2530 4560 320");
const QStringList kPinned = {"--values", "1234,25.3,45.6,3.2", "--address", "3"};

// Writes ports/COMn of dir holding text.
bool writePortEntry(const QTemporaryDir& dir, int n, const QString& text) {
    QFile entry(dir.filePath(QStringLiteral("ports/COM%1").arg(n)));
    return QDir(dir.path()).mkpath(QStringLiteral("ports")) && entry.open(QIODevice::WriteOnly) &&
           entry.write(text.toUtf8()) == text.toUtf8().size();
}

// sensortool-cli running (a poll), read as it goes.
class RunningCli {
public:
    explicit RunningCli(const QStringList& args) {
        endWithTest(m_proc);
        m_proc.start(kCli, args);
        m_proc.waitForStarted(kStartMs);
    }
    ~RunningCli() { stop(m_proc); }

    QString out() {
        m_out += QString::fromUtf8(m_proc.readAllStandardOutput());
        return m_out;
    }
    QString err() {
        m_err += QString::fromUtf8(m_proc.readAllStandardError());
        return m_err;
    }
    int count(const QString& text) { return static_cast<int>(out().count(text)); }
    bool running() const { return m_proc.state() == QProcess::Running; }
    Run interrupt() {
        ::kill(static_cast<pid_t>(m_proc.processId()), SIGINT);
        Run r = finish(m_proc);
        r.out.prepend(out());
        r.err.prepend(err());
        return r;
    }

private:
    QProcess m_proc;
    QString m_out, m_err;
};

// The line over TCP in this process, with the exchange path on it.
struct LiveLine {
    explicit LiveLine(std::unique_ptr<serial::SerialControl> control)
        : comm(std::move(control)), queue(*comm), monitor(queue), exchanger(queue.addClient()) {}

    commands::ExchangeOutcome read(const char* count = "4") {
        return awaited(exchanger.exchange(
            core::RequestKind::MeasurementRead,
            core::measurementReadBytes(u"1", u"3", u"0", QString::fromLatin1(count))));
    }

    std::unique_ptr<serial::SerialControl> comm;
    serial::LineEngine queue;
    commands::Monitor monitor;
    commands::Exchanger exchanger;
};

// The control of a port named by the URL of 127.0.0.1:port, as the command
// line makes it for --port tcp://...
std::unique_ptr<serial::CommControl> tcpLine(quint16 port) {
    auto line =
        std::make_unique<serial::CommControl>(serial::PortMap::single(localUrl("tcp", port)),
                                              serial::TransportSources{serial::tcpLinked()});
    line->setOpenWaitMs(kStartMs);
    return line;
}

// The TCP transport of an open control of tcpLine().
serial::TcpTransport* tcpOf(serial::SerialControl& comm) {
    return qobject_cast<serial::TcpTransport*>(static_cast<serial::CommControl&>(comm).transport());
}

} // namespace

class TestTransports : public QObject {
    Q_OBJECT
private slots:
    void lineUrls_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("mbap");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("modbus tcp")
            << "tcp://192.168.1.20:502" << true << true << "192.168.1.20" << 502;
        QTest::newRow("rtu over tcp")
            << "rtu+tcp://gw.local:4001" << true << false << "gw.local" << 4001;
        QTest::newRow("ipv6") << "tcp://[::1]:5020" << true << true << "::1" << 5020;
        QTest::newRow("trailing slash")
            << "tcp://10.0.0.1:502/" << true << true << "10.0.0.1" << 502;
        QTest::newRow("no port") << "tcp://10.0.0.1" << false << false << "" << 0;
        QTest::newRow("port 0") << "tcp://10.0.0.1:0" << false << false << "" << 0;
        QTest::newRow("port too high") << "tcp://10.0.0.1:70000" << false << false << "" << 0;
        QTest::newRow("no host") << "rtu+tcp://:502" << false << false << "" << 0;
        QTest::newRow("a path") << "tcp://10.0.0.1:502/x" << false << false << "" << 0;
        QTest::newRow("other scheme") << "udp://10.0.0.1:502" << false << false << "" << 0;
    }
    void lineUrls() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<serial::LineUrl> url = serial::parseLineUrl(text);
        QCOMPARE(url.has_value(), valid);
        if (!valid)
            return;
        QFETCH(bool, mbap);
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(url->framing == serial::LineUrl::Framing::Mbap, mbap);
        QCOMPARE(url->host, host);
        QCOMPARE(int(url->port), port);
    }

    // The registration table: the port entry chooses the kind of transport,
    // with the properties of that kind; nothing is opened. An entry the
    // chosen kind cannot serve, or a program without its transport, gets
    // nothing and the reason.
    void transportChosenByEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("kind"); // "mbap", "rtu", "serial", or none with `error`
        QTest::addColumn<QString>("error");
        QTest::newRow("modbus tcp") << "tcp://127.0.0.1:502" << true << "mbap"
                                    << "";
        QTest::newRow("rtu over tcp, any case") << "RTU+TCP://gw.local:4001" << true << "rtu"
                                                << "";
        QTest::newRow("device path") << "/dev/ttyUSB0" << true << "serial"
                                     << "";
        QTest::newRow("a path that starts like a scheme") << "tcpdump/ttyS0" << true << "serial"
                                                          << "";
        QTest::newRow("malformed url")
            << "tcp://10.0.0.1" << true << ""
            << "'tcp://10.0.0.1' is no tcp://HOST:PORT or rtu+tcp://HOST:PORT";
        QTest::newRow("no tcp transport in the program") << "tcp://127.0.0.1:502" << false << ""
                                                         << "this program has no TCP transport";
    }
    void transportChosenByEntry() {
        QFETCH(QString, entry);
        QFETCH(bool, linked);
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QCOMPARE(serial::namesTransportUrl(entry), kind != u"serial");
        serial::TransportSources sources;
        if (linked)
            sources.tcp = serial::tcpLinked();
        QString why;
        const std::unique_ptr<serial::Transport> t = serial::makeTransport(3, entry, sources, &why);
        if (kind.isEmpty()) {
            QVERIFY(!t);
            QCOMPARE(why, error);
            return;
        }
        QVERIFY(t);
        QVERIFY(!t->isOpen());
        if (kind == u"serial") {
            auto* serialPort = qobject_cast<serial::SerialPortTransport*>(t.get());
            QVERIFY(serialPort);
            QCOMPARE(t->name(), QStringLiteral("COM3 (%1)").arg(entry));
            QVERIFY(!t->reconnects());
            QVERIFY(t->setLineSettings({19200, 'N', 8, 1}));
            QCOMPARE(t->characterTimeUs(), core::characterTimeAt(19200));
            QCOMPARE(t->replyEnd(), core::ReplyEnd::Silence);
            return;
        }
        auto* tcp = qobject_cast<serial::TcpTransport*>(t.get());
        QVERIFY(tcp);
        QCOMPARE(tcp->url(), *serial::parseLineUrl(entry));
        QVERIFY(t->reconnects());
        QVERIFY(t->setLineSettings({19200, 'E', 8, 2})); // taken, without effect
        QVERIFY(!t->characterTimeUs());
        QCOMPARE(t->replyEnd(),
                 kind == u"mbap" ? core::ReplyEnd::Delimited : core::ReplyEnd::Silence);
    }

    // The station goes out as the unit id; the reply comes back as an RTU
    // frame whose values the tool prints. The rate has no effect over TCP:
    // the tool says so once.
    void modbusTcpRead_data() {
        QTest::addColumn<QStringList>("global");
        QTest::addColumn<QString>("function");
        QTest::newRow("holding registers") << QStringList{} << "3";
        QTest::newRow("input registers, --baud given") << QStringList{"--baud", "19200"} << "4";
    }
    void modbusTcpRead() {
        QFETCH(QStringList, global);
        QFETCH(QString, function);
        ModbusServer server;
        QVERIFY(server.running());
        const Run r = runCli(QStringList{"--port", server.url(), "--addr", "7"} + global +
                             QStringList{"read", "--function", function});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(kRegisters), qPrintable(r.out));
        QVERIFY(r.out.contains(u"illuminance"));
        QCOMPARE(server.requests(),
                 QStringList{QStringLiteral("unit 7 function %1").arg(function)});
        QCOMPARE(int(r.err.count(u"have no effect: --baud")), global.isEmpty() ? 0 : 1);
    }

    void modbusTcpParameters() {
        ModbusServer server;
        QVERIFY(server.running());
        const QStringList port = {"--port", server.url()};
        Run r = runCli(port + QStringList{"param", "get", "1"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("1.0000"));
        r = runCli(port + QStringList{"param", "set", "3", "10"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = runCli(port + QStringList{"param", "get", "3"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("10"));
        QVERIFY(server.requests().contains(u"unit 1 function 6"));
    }

    void modbusTcpExceptionIsARefusal() {
        ModbusServer server;
        QVERIFY(server.running());
        const Run r = runCli({"--port", server.url(), "read", "--start", "5", "--length", "4"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u"refused") && r.err.contains(u"02"), qPrintable(r.err));
    }

    // A gateway in front of station 1 only: what it answers for station 5
    // (0B, the device failed to respond; 0A, no path to it) is no reply from
    // the device, told as the gateway's, exit 4 in every command, never a
    // refusal; the scan lists no station there.
    void gatewaySaysNoReplyFromTheDevice_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("told");
        const QString noResponse =
            QStringLiteral("gateway: no response from station %1 (gateway 0B)");
        const QString noPath = QStringLiteral("gateway: no path to station %1 (gateway 0A)");
        for (const auto& [gatewayCode, gatewayWords] : {std::pair{QStringLiteral("0B"), noResponse},
                                                        std::pair{QStringLiteral("0A"), noPath}}) {
            // Named copies: clang 14 lets no lambda capture a structured binding.
            const QString code = gatewayCode;
            const QString words = gatewayWords;
            const auto row = [&](const char* name, const QStringList& command, int exit,
                                 const QString& told) {
                QTest::addRow("%s, %s", qPrintable(code), name) << code << command << exit << told;
            };
            row("read", {"--addr", "5", "read"}, 4, "read at 5: " + words.arg(5));
            row("param get", {"--addr", "5", "param", "get", "2"}, 4, words.arg(5));
            row("address get", {"address", "get"}, 4, "address get: " + words.arg(250));
            row("poll", {"--addr", "1,5", "poll", "--interval", "50", "--count", "3"}, 4,
                QStringLiteral("addr 5: polls 3, ok 0, timeout 0, crc 0, exception 0, gateway 3, "
                               "other 0"));
            row("record", {"--addr", "5", "record", "record.json"}, 4,
                "record: some reads got no valid reply");
            row("scan", {"scan", "--from", "1", "--to", "6"}, 0, QString());
        }
    }
    void gatewaySaysNoReplyFromTheDevice() {
        QFETCH(QString, code);
        QFETCH(QStringList, command);
        QFETCH(int, exit);
        QFETCH(QString, told);
        ModbusServer server({"--units", "1", "--gateway-exception", code});
        QVERIFY(server.running());
        QTemporaryDir dir;
        if (command.contains("record"))
            command.replace(command.indexOf("record.json"), dir.filePath("record.json"));
        const Run r = runCli(QStringList{"--port", server.url(), "--timeout", "300"} + command);
        QVERIFY2(r.code == exit, qPrintable(r.err));
        QVERIFY2(r.err.contains(told), qPrintable(r.err));
        QVERIFY2(!r.err.contains(u"refused"), qPrintable(r.err));
        if (command.contains("scan")) {
            const QStringList found = lines(r.out);
            QCOMPARE(found.size(), 1);
            QVERIFY2(found[0].startsWith(u"address 1 "), qPrintable(r.out));
        }
        if (command.contains("record")) {
            QFile f(dir.filePath("record.json"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QJsonObject rec = QJsonDocument::fromJson(f.readAll()).object();
            QCOMPARE(rec["reading"]["verdict"].toString(), "gateway");
            QCOMPARE(rec["reading"]["exception_code"].toInt(), code.toInt(nullptr, 16));
            QCOMPARE(rec["parameters"]["scaling_coefficient"]["verdict"].toString(), "gateway");
            QCOMPARE(rec["statistics"]["failures"]["gateway"].toInt(), 4);
        }
    }

    // A reply with another transaction id (a late answer to an earlier
    // request) is dropped and counted; the reply that belongs to the request
    // is the one taken.
    void modbusTcpDropsAReplyOfAnotherTransaction() {
        ModbusServer server({"--wrong-tid-first"});
        QVERIFY(server.running());
        LiveLine line(tcpLine(server.port()));
        QVERIFY2(line.comm->setPortOpen(true), qPrintable(line.comm->lastError()));
        serial::TcpTransport* transport = tcpOf(*line.comm);
        QVERIFY(transport);
        QVERIFY(!line.comm->characterTimeUs());
        for (int i = 0; i < 2; ++i) {
            const commands::ExchangeOutcome o = line.read();
            QVERIFY(o.ok());
            QCOMPARE(core::registersOf(o.result.reply),
                     (QList<std::uint16_t>{1234, 2530, 4560, 320}));
            QVERIFY(o.result.rttMs.has_value());
        }
        QCOMPARE(transport->mismatchedReplies(), 1);
        QCOMPARE(transport->corruptStreams(), 0);
    }

    // A header that is no Modbus (protocol id 1) leaves nothing of the stream
    // to trust: it is dropped and counted, the request times out, and the
    // next reply is read again.
    void modbusTcpDropsACorruptStream() {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        int requests = 0;
        connect(&peer, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = peer.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s, &requests] {
                const QByteArray request = s->readAll();
                const QByteArray tid = request.left(2);
                if (++requests == 1)
                    s->write(tid + QByteArray::fromHex("0001000501030212"
                                                       "34"));
                else
                    s->write(tid + QByteArray::fromHex("0000000501030212"
                                                       "34"));
            });
        });
        LiveLine line(tcpLine(peer.serverPort()));
        line.queue.setResponseTimeoutMs(300);
        QVERIFY2(line.comm->setPortOpen(true), qPrintable(line.comm->lastError()));
        serial::TcpTransport* transport = tcpOf(*line.comm);
        QVERIFY(transport);
        commands::ExchangeOutcome o = line.read("1");
        QVERIFY(o.done());
        QCOMPARE(o.result.judgement.verdict, core::Verdict::Timeout);
        QCOMPARE(transport->corruptStreams(), 1);
        o = line.read("1");
        QVERIFY(o.ok());
        QCOMPARE(core::registersOf(o.result.reply), QList<std::uint16_t>{0x1234});
        QCOMPARE(transport->mismatchedReplies(), 0);
    }

    // The same RTU bytes over a raw connection: a serial device server in
    // transparent mode, with sensorsim on its serial side.
    void rtuOverTcpReadAndPoll() {
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, kPinned + QStringList{"--log"});
        QVERIFY(sim.isRunning());
        const quint16 port = freePort();
        Gateway gateway(port, dir.filePath("ports/COM1"));
        QVERIFY(gateway.ok());
        Run r = runCli({"--port", gateway.url(), "--addr", "3", "read"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(kRegisters));
        QTRY_COMPARE(requestsLogged(sim).value(0), QStringLiteral("03 03 00 00 00 04 45 EB"));

        // socat serves one connection and ends with it: a new one for the poll.
        QVERIFY(gateway.start());
        r = runCli(
            {"--port", gateway.url(), "--addr", "3", "poll", "--interval", "50", "--count", "5"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(int(r.out.count(u"  ok  ")), 5);
    }

    void connectionRefusedExits3_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("modbus tcp") << "tcp";
        QTest::newRow("rtu over tcp") << "rtu+tcp";
    }
    void connectionRefusedExits3() {
        QFETCH(QString, scheme);
        const quint16 port = freePort();
        const Run r = runCli({"--port", localUrl(scheme.toLatin1(), port), "read"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains(QStringLiteral("127.0.0.1:%1: connection refused").arg(port)),
                 qPrintable(r.err));
    }

    // The gateway goes away in the middle of a poll and comes back on the
    // same port: the poll counts the polls meanwhile as not sent, goes on,
    // and reads again once the connection is back; a poll of several stations
    // reads every one of them again and names the stations that failed.
    void pollGoesOnOverARestartedGateway_data() {
        QTest::addColumn<bool>("mbap");
        QTest::addColumn<QList<int>>("stations");
        QTest::newRow("modbus tcp") << true << QList<int>{1};
        QTest::newRow("rtu over tcp") << false << QList<int>{3};
        QTest::newRow("rtu over tcp, two stations") << false << QList<int>{3, 4};
    }
    void pollGoesOnOverARestartedGateway() {
        QFETCH(bool, mbap);
        QFETCH(QList<int>, stations);
        QStringList addresses;
        for (int s : stations)
            addresses << QString::number(s);
        const bool bus = stations.size() > 1;
        // What a reading line of station s says when it is ok.
        const auto ok = [bus](int s) {
            return bus ? QStringLiteral("  addr %1  ok  ").arg(s) : QStringLiteral("  ok  ");
        };
        QTemporaryDir dir;
        std::unique_ptr<SimProcess> sim;
        std::unique_ptr<ModbusServer> server;
        std::unique_ptr<Gateway> gateway;
        QString url;
        if (mbap) {
            server = std::make_unique<ModbusServer>();
            QVERIFY(server->running());
            url = server->url();
        } else {
            sim = std::make_unique<SimProcess>(
                dir.path(), 1, bus ? QStringList{"--stations", addresses.join(u',')} : kPinned);
            QVERIFY(sim->isRunning());
            gateway = std::make_unique<Gateway>(freePort(), dir.filePath("ports/COM1"));
            QVERIFY(gateway->ok());
            url = gateway->url();
        }
        RunningCli cli({"--port", url, "--addr", addresses.join(u','), "poll", "--interval", "50"});
        QTRY_VERIFY_WITH_TIMEOUT(cli.count("  ok  ") >= 3, kStartMs);

        if (mbap)
            server->kill();
        else
            gateway->kill();
        QTRY_VERIFY_WITH_TIMEOUT(cli.err().contains(u"line lost: 127.0.0.1:"), kStartMs);
        QMap<int, int> before;
        for (int s : stations)
            before[s] = cli.count(ok(s));
        QVERIFY(mbap ? server->restart() : gateway->start());
        for (int s : stations)
            QTRY_VERIFY_WITH_TIMEOUT(cli.count(ok(s)) >= before[s] + 3, 15000);
        QVERIFY(cli.running());

        const Run r = cli.interrupt();
        QCOMPARE(r.code, 4); // the polls while the gateway was away failed
        QVERIFY2(r.err.contains(u"the far end closed the connection"), qPrintable(r.err));
        QVERIFY(r.err.contains(u"polls failed"));
        if (!bus)
            return;
        // A summary line per station; the failed ones named, none but these.
        for (int s : stations)
            QVERIFY2(r.err.contains(QStringLiteral("\naddr %1: polls ").arg(s)), qPrintable(r.err));
        const QRegularExpression named(R"(polls failed, at stations ([0-9, ]+)\n)");
        const auto m = named.match(r.err);
        QVERIFY2(m.hasMatch(), qPrintable(r.err));
        for (const QString& s : m.captured(1).split(QStringLiteral(", ")))
            QVERIFY2(addresses.contains(s), qPrintable(r.err));
    }

    // A COM number of the port list may stand for a gateway: its entry is a
    // text file holding the URL. The window's control opens it without
    // waiting (the request waits for the connection); the command line
    // reaches it as COMn.
    void comEntryNamesAGateway() {
        ModbusServer server;
        QVERIFY(server.running());
        QTemporaryDir dir;
        QVERIFY(writePortEntry(dir, 2, server.url() + "\ngateway in hall 2\n"));
        const serial::PortMap map(dir.path());
        QCOMPARE(map.deviceFor(2), server.url());

        LiveLine line(std::make_unique<serial::CommControl>(
            map, serial::TransportSources{serial::tcpLinked()}));
        QVERIFY(line.comm->setCommPort(2));
        QVERIFY(line.comm->setPortOpen(true));
        QVERIFY(line.comm->reconnects());
        QVERIFY(!line.comm->characterTimeUs());
        const commands::ExchangeOutcome o = line.read();
        QVERIFY(o.ok());
        QCOMPARE(core::registersOf(o.result.reply), (QList<std::uint16_t>{1234, 2530, 4560, 320}));
        QVERIFY(line.comm->setPortOpen(false));
        QVERIFY(!line.comm->portOpen());

        QVERIFY(QFile::copy(kCli, dir.filePath("sensortool-cli")));
        const Run r =
            runCli({"--port", "COM2", "--addr", "9", "read"}, dir.filePath("sensortool-cli"));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(kRegisters));
        QVERIFY(server.requests().contains(u"unit 9 function 3"));

        // `ports` names the gateway and tries its connection, not a serial device of that name.
        const Run listed = runCli({"--json", "ports"}, dir.filePath("sensortool-cli"));
        QCOMPARE(listed.code, 0);
        const QJsonObject com2 = jsonLine(lines(listed.out).value(1));
        QCOMPARE(com2["device"].toString(), server.url());
        QVERIFY2(com2["opens"].toBool(), qPrintable(listed.out));
    }

    // The window opens without waiting: a refused connection is the port
    // lost, told from the event loop with its reason, and the port stays
    // open. A request right after the loss is not sent; once the gateway
    // listens and the second has passed, the next request connects and reads.
    void windowLineReconnectsAfterARefusal() {
        const quint16 port = freePort();
        QTemporaryDir dir;
        QVERIFY(writePortEntry(dir, 1, localUrl("tcp", port)));
        LiveLine line(std::make_unique<serial::CommControl>(
            serial::PortMap(dir.path()), serial::TransportSources{serial::tcpLinked()}));
        QList<int> events;
        connect(line.comm.get(), &serial::SerialControl::OnComm, this,
                [&] { events << line.comm->commEvent(); });
        QVERIFY(line.comm->setPortOpen(true));
        QVERIFY(events.isEmpty());
        QTRY_COMPARE(events, QList<int>{serial::kEvPortLost});
        QCOMPARE(line.comm->lastError(),
                 QStringLiteral("127.0.0.1:%1: connection refused").arg(port));
        QVERIFY(line.comm->portOpen());
        QCOMPARE(line.read().status, commands::ExchangeStatus::NotSent);

        ModbusServer server({}, port);
        QVERIFY(server.running());
        QTRY_VERIFY_WITH_TIMEOUT(line.read().ok(), kStartMs);
        QVERIFY(server.requests().contains(u"unit 1 function 3"));
        QVERIFY(line.comm->lastError().isEmpty());
    }

    // The window's port control takes its transport from the module
    // sensortool-tcp, loaded at the first opening over TCP: with the module
    // the line reads through it; without it, or with a library that lacks
    // the factory, each opening fails and says why, naming the place tried.
    void windowLineComesFromTheModule_data() {
        QTest::addColumn<QString>("module"); // "tcp", "nofactory", or none
        QTest::addColumn<QString>("reason");
        QTest::newRow("the module") << "tcp" << QString();
        QTest::newRow("no module") << QString() << "sensortool-tcp.so";
        QTest::newRow("a module without the factory") << "nofactory" << serial::kTcpModuleFactory;
    }
    void windowLineComesFromTheModule() {
        QFETCH(QString, module);
        QFETCH(QString, reason);
        ModbusServer server;
        QVERIFY(server.running());
        QTemporaryDir dir;
        QVERIFY(writePortEntry(dir, 4, server.url()));
        const QString path = dir.filePath(QStringLiteral("sensortool-tcp.so"));
        if (!module.isEmpty())
            QVERIFY(QFile::copy(module == u"tcp" ? QStringLiteral(TCP_MODULE_PATH)
                                                 : QStringLiteral(NO_FACTORY_MODULE_PATH),
                                path));
        auto control = std::make_unique<serial::CommControl>(
            serial::PortMap(dir.path()),
            serial::TransportSources{serial::tcpModule(serial::tcpModulePaths(dir.path()))});
        control->setOpenWaitMs(kStartMs);
        LiveLine line(std::move(control));
        QVERIFY(line.comm->setCommPort(4));
        if (reason.isEmpty()) {
            QVERIFY2(line.comm->setPortOpen(true), qPrintable(line.comm->lastError()));
            QVERIFY(line.comm->reconnects());
            for (int poll = 0; poll < 3; ++poll) {
                const commands::ExchangeOutcome o = line.read();
                QVERIFY(o.ok());
                QCOMPARE(core::registersOf(o.result.reply),
                         (QList<std::uint16_t>{1234, 2530, 4560, 320}));
            }
            QCOMPARE(server.requests().count(u"unit 1 function 3"), 3);
            QFile maps(QStringLiteral("/proc/self/maps"));
            QVERIFY(maps.open(QIODevice::ReadOnly));
            QVERIFY(maps.readAll().contains(QFile::encodeName(path)));
            return;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!line.comm->setPortOpen(true));
            QVERIFY(!line.comm->portOpen());
            const QString error = line.comm->lastError();
            QVERIFY2(error.startsWith(QStringLiteral("COM4: the TCP transport cannot be loaded: ")),
                     qPrintable(error));
            QVERIFY2(error.contains(reason), qPrintable(error));
            QVERIFY2(error.contains(path), qPrintable(error));
        }
        QVERIFY(server.requests().isEmpty());
    }

    // The parity and stop bits given are those of the line the tool opened:
    // the terminal settings of the pty's slave say so. A pty carries no
    // parity: its driver clears PARENB on every change of the settings (and
    // QSerialPort, reading them back, refuses even parity there), but it
    // keeps PARODD and CSTOPB, which show odd parity and two stop bits.
    void serialParityAndStopBits_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("odd");
        QTest::addColumn<bool>("twoStop");
        QTest::newRow("default 8N1") << QStringList{} << false << false;
        QTest::newRow("odd, 1 stop bit")
            << QStringList{"--parity", "O", "--stop-bits", "1"} << true << false;
        QTest::newRow("odd, 2 stop bits")
            << QStringList{"--parity", "o", "--stop-bits", "2"} << true << true;
        QTest::newRow("none, 2 stop bits")
            << QStringList{"--parity", "N", "--stop-bits", "2"} << false << true;
    }
    void serialParityAndStopBits() {
        QFETCH(QStringList, options);
        QFETCH(bool, odd);
        QFETCH(bool, twoStop);
        Bench bench(kPinned);
        QVERIFY(bench.ok());
        RunningCli cli(QStringList{"--port", bench.port(), "--addr", "3"} + options +
                       QStringList{"poll", "--interval", "50"});
        QTRY_VERIFY_WITH_TIMEOUT(cli.count("  ok  ") >= 1, kStartMs);

        const int fd = ::open(QFile::encodeName(bench.sim().device()).constData(),
                              O_RDONLY | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        termios t{};
        const int got = ::tcgetattr(fd, &t);
        ::close(fd);
        QCOMPARE(got, 0);
        QCOMPARE(bool(t.c_cflag & PARODD), odd);
        QCOMPARE(bool(t.c_cflag & CSTOPB), twoStop);
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        QVERIFY(cli.err().isEmpty());
        QCOMPARE(cli.interrupt().code, 0);
    }

    void refusedLineOptionsExit2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        QTest::newRow("parity X") << QStringList{"--parity", "X", "read"} << "--parity: 'X'";
        QTest::newRow("parity empty") << QStringList{"--parity", "", "read"} << "--parity";
        QTest::newRow("parity word") << QStringList{"--parity", "even", "read"} << "--parity";
        QTest::newRow("stop bits 0") << QStringList{"--stop-bits", "0", "read"} << "--stop-bits";
        QTest::newRow("stop bits 3") << QStringList{"--stop-bits=3", "read"} << "--stop-bits";
        QTest::newRow("stop bits 1.5")
            << QStringList{"--stop-bits", "1.5", "read"} << "--stop-bits";
        QTest::newRow("url without port")
            << QStringList{"--port", "tcp://127.0.0.1", "read"} << "tcp://HOST:PORT";
        QTest::newRow("url port 0")
            << QStringList{"--port", "rtu+tcp://127.0.0.1:0", "read"} << "rtu+tcp://HOST:PORT";
    }
    void refusedLineOptionsExit2() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const Run r = runCli(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTransports)
#include "tst_transports.moc"
