// SPDX-License-Identifier: GPL-3.0-or-later
// Replies over TCP credited to their own request, and what the line drops
// shown with its reason: hostile Modbus TCP gateways and RTU-over-TCP bridges
// played by small servers of the test's own on 127.0.0.1, against the
// exchange path, the traffic monitor and the traffic log.
#include "hexbytes.h"
#include "taskwait.h"

#include "commands/exchanger.h"
#include "commands/monitor.h"
#include "commands/scan.h"
#include "commands/trafficlogfile.h"
#include "core/frames.h"
#include "core/mbap.h"
#include "serial/commcontrol.h"
#include "serial/tcptransport.h"

#include <functional>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the registers 0.. of the servers hold.
constexpr std::uint16_t kRegister0 = 1234;

// The RTU reply of station `unit` to a read of `count` registers, the
// first holding `first`, each next one more.
QByteArray rtuReadReply(int unit, int count, int first = kRegister0) {
    QByteArray r;
    r += static_cast<char>(unit);
    r += '\x03';
    r += static_cast<char>(2 * count);
    for (int i = 0; i < count; ++i) {
        const int v = first + i;
        r += static_cast<char>(v >> 8);
        r += static_cast<char>(v & 0xFF);
    }
    core::appendCrc(r);
    return r;
}

// The MBAP reply to an MBAP read request: its transaction id, protocol 0,
// the length, the unit and the read reply's PDU.
QByteArray mbapReadReply(QByteArrayView request, int first = kRegister0) {
    const int unit = static_cast<std::uint8_t>(request[6]);
    const int count = static_cast<std::uint8_t>(request[11]);
    const QByteArray rtu = rtuReadReply(unit, count, first);
    QByteArray r = request.first(4).toByteArray();
    const int length = static_cast<int>(rtu.size()) - 2; // unit + PDU
    r += static_cast<char>(length >> 8);
    r += static_cast<char>(length & 0xFF);
    r += rtu.first(rtu.size() - 2);
    return r;
}

// A peer of the test: for each request (one TCP read: the tool writes each
// request whole at once) `answer` says what goes back, given the request and
// how many came before it; each answer is a list of writes, each written
// after the delay beside it (ms after the request).
class Peer : public QObject {
public:
    struct Write {
        int afterMs = 0;
        QByteArray bytes;
    };
    using Answer = std::function<QList<Write>(QByteArrayView request, int index)>;

    explicit Peer(Answer answer) : m_answer(std::move(answer)) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                const QByteArray request = s->readAll();
                for (const Write& w : m_answer(request, m_requests++)) {
                    if (w.afterMs == 0)
                        s->write(w.bytes);
                    else
                        QTimer::singleShot(w.afterMs, s, [s, b = w.bytes] { s->write(b); });
                }
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int requests() const { return m_requests; }

private:
    Answer m_answer;
    QTcpServer m_server;
    int m_requests = 0;
};

// The line to the peer at 127.0.0.1:port, as the command line makes it for
// --port SCHEME://..., with the exchange path, the monitor and a traffic log.
struct Line {
    Line(const char* scheme, quint16 port)
        : comm(serial::PortMap::single(
                   QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port)),
               serial::TransportSources{serial::tcpLinked()}),
          engine(comm), monitor(engine), exchanger(engine.addClient()) {
        comm.setOpenWaitMs(5000);
        engine.setResponseTimeoutMs(300);
        QObject::connect(&monitor, &commands::Monitor::traffic,
                         [this](const commands::TrafficEvent& e) { rows << e; });
        logOpen = log.open(dir.filePath(QStringLiteral("traffic.log")));
        log.follow(monitor);
    }
    commands::ExchangeOutcome read(int station = 1, int count = 4) {
        return awaited(
            exchanger.exchange(core::RequestKind::MeasurementRead,
                               core::measurementReadBytes(QString::number(station), u"3", u"0",
                                                          QString::number(count))));
    }
    // The reasons of the rows of dropped bytes, in order.
    QList<core::Dropped> dropped() const {
        QList<core::Dropped> reasons;
        for (const commands::TrafficEvent& e : rows)
            if (e.dropped)
                reasons << *e.dropped;
        return reasons;
    }
    QByteArray logText() const {
        QFile f(log.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    serial::TcpTransport* transport() {
        return qobject_cast<serial::TcpTransport*>(comm.transport());
    }

    QTemporaryDir dir;
    // First made, last gone: the line's closing may still tell a row.
    QList<commands::TrafficEvent> rows;
    serial::CommControl comm;
    serial::LineEngine engine;
    commands::Monitor monitor;
    commands::Exchanger exchanger;
    commands::TrafficLogFile log;
    bool logOpen = false;
};

// How a hostile gateway answers the first request (the later ones it
// answers well, unless it spoils every reply).
enum class Hostile {
    TrailingBytes,    // two bytes after every reply, outside the MBAP length
    OtherTransaction, // the reply under another transaction id
    Protocol1,        // protocol id 1
    Length0,
    Length1,
    Length255,
    Length65535,
    Pdu250, // a whole frame of 250 PDU bytes, where 9 were asked for
};

QList<Peer::Write> hostileAnswer(Hostile h, QByteArrayView request, int index) {
    QByteArray good = mbapReadReply(request);
    if (h == Hostile::TrailingBytes)
        return {{0, good + QByteArray::fromHex("AA55")}};
    if (index > 0)
        return {{0, good}};
    const auto withLength = [&good](int length) {
        good[4] = static_cast<char>(length >> 8);
        good[5] = static_cast<char>(length & 0xFF);
        return good;
    };
    switch (h) {
    case Hostile::TrailingBytes:
        break;
    case Hostile::OtherTransaction:
        good[0] = static_cast<char>(good[0] ^ 0x55);
        return {{0, good}};
    case Hostile::Protocol1:
        good[3] = '\x01';
        return {{0, good}};
    case Hostile::Length0:
        return {{0, withLength(0)}};
    case Hostile::Length1:
        return {{0, withLength(1)}};
    case Hostile::Length255:
        return {{0, withLength(255)}};
    case Hostile::Length65535:
        return {{0, withLength(65535)}};
    case Hostile::Pdu250: {
        QByteArray pdu = QByteArray::fromHex("03F8") + QByteArray(248, '\x11');
        QByteArray frame = request.first(4).toByteArray();
        frame += '\x00';
        frame += static_cast<char>(1 + pdu.size());
        frame += request[6];
        return {{0, frame + pdu}};
    }
    }
    return {{0, good}};
}

} // namespace

class TestTcpReplies : public QObject {
    Q_OBJECT
private slots:
    // A hostile Modbus TCP gateway × the verdict of its exchange and the
    // reason the monitor and the traffic log give for what was dropped; the
    // exchanges after it read well again.
    void hostileGateway_data() {
        QTest::addColumn<Hostile>("hostile");
        QTest::addColumn<core::Verdict>("verdict"); // of the first exchange
        QTest::addColumn<QList<core::Dropped>>("dropped");
        using D = core::Dropped;
        // The two bytes stay until the next request, which drops them.
        QTest::newRow("two bytes behind each reply")
            << Hostile::TrailingBytes << core::Verdict::Ok << QList<D>{D::Leftover, D::Leftover};
        QTest::newRow("another transaction id")
            << Hostile::OtherTransaction << core::Verdict::Timeout << QList<D>{D::Transaction};
        QTest::newRow("protocol id 1")
            << Hostile::Protocol1 << core::Verdict::Timeout << QList<D>{D::Protocol};
        QTest::newRow("length 0") << Hostile::Length0 << core::Verdict::Timeout
                                  << QList<D>{D::Length};
        QTest::newRow("length 1") << Hostile::Length1 << core::Verdict::Timeout
                                  << QList<D>{D::Length};
        QTest::newRow("length 255")
            << Hostile::Length255 << core::Verdict::Timeout << QList<D>{D::Length};
        QTest::newRow("length 65535")
            << Hostile::Length65535 << core::Verdict::Timeout << QList<D>{D::Length};
        // MBAP carries no CRC: a longer frame is long, and nothing is dropped.
        QTest::newRow("250 PDU bytes") << Hostile::Pdu250 << core::Verdict::Long << QList<D>{};
    }
    void hostileGateway() {
        QFETCH(Hostile, hostile);
        QFETCH(core::Verdict, verdict);
        QFETCH(QList<core::Dropped>, dropped);
        Peer peer([hostile](QByteArrayView request, int index) {
            return hostileAnswer(hostile, request, index);
        });
        Line line("tcp", peer.port());
        QVERIFY(line.logOpen);
        QVERIFY2(line.comm.setPortOpen(true), qPrintable(line.comm.lastError()));
        const commands::ExchangeOutcome first = line.read();
        QVERIFY(first.done());
        QCOMPARE(first.result.judgement.verdict, verdict);
        for (int i = 0; i < 2; ++i) {
            const commands::ExchangeOutcome next = line.read();
            QVERIFY(next.ok());
            QCOMPARE(core::registersOf(next.result.reply).value(0), kRegister0);
        }
        QCOMPARE(line.dropped(), dropped);
        QCOMPARE(line.monitor.stats().total().dropped, dropped.size());
        QCOMPARE(line.monitor.stats().consoleSummary().contains(u"dropped"), !dropped.isEmpty());
        // Each drop is a traffic-log line of its own: RX, the bytes, the reason.
        const QByteArray log = line.logText();
        for (core::Dropped d : dropped)
            QVERIFY2(log.contains("\tRX\t") &&
                         log.contains("\tdropped " + core::droppedWord(d).toUtf8() + "\t\n"),
                     log.constData());
        QCOMPARE(int(log.count("\tdropped ")), int(dropped.size()));
        serial::TcpTransport* t = line.transport();
        QVERIFY(t);
        QCOMPARE(t->mismatchedReplies(), int(dropped.count(core::Dropped::Transaction)));
        QCOMPARE(t->corruptStreams(), int(dropped.count(core::Dropped::Protocol) +
                                          dropped.count(core::Dropped::Length)));
        QCOMPARE(t->leftovers(), int(dropped.count(core::Dropped::Leftover)));
    }

    // A gateway or bridge that answers some requests after their timeout:
    // each reply is credited to its own request (its first register holds
    // the number of the request it answers), a late one never to the next:
    // over Modbus TCP by its transaction id, over RTU by the line waiting for
    // it before the next request goes out.
    void lateRepliesNeverCountForTheNext_data() {
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<QList<int>>("delays"); // ms, of each request's reply
        // The verdict of each exchange and, when ok, the request it answered.
        QTest::addColumn<QList<int>>("answered"); // -1: timeout
        const QList<int> firstLate{450, 200, 0};
        QTest::newRow("rtu+tcp, first reply late")
            << QByteArray("rtu+tcp") << firstLate << QList<int>{-1, 1, 2};
        QTest::newRow("rtu+tcp, every reply late")
            << QByteArray("rtu+tcp") << QList<int>{450, 450, 450} << QList<int>{-1, -1, -1};
        QTest::newRow("tcp, first reply late")
            << QByteArray("tcp") << firstLate << QList<int>{-1, 1, 2};
        QTest::newRow("tcp, every reply late")
            << QByteArray("tcp") << QList<int>{450, 450, 450} << QList<int>{-1, -1, -1};
    }
    void lateRepliesNeverCountForTheNext() {
        QFETCH(QByteArray, scheme);
        QFETCH(QList<int>, delays);
        QFETCH(QList<int>, answered);
        const bool mbap = scheme == "tcp";
        Peer peer([mbap, delays](QByteArrayView request, int index) -> QList<Peer::Write> {
            const QByteArray reply =
                mbap ? mbapReadReply(request, index)
                     : rtuReadReply(static_cast<std::uint8_t>(request[0]),
                                    static_cast<std::uint8_t>(request[5]), index);
            return {{delays.value(index), reply}};
        });
        Line line(scheme.constData(), peer.port());
        QVERIFY2(line.comm.setPortOpen(true), qPrintable(line.comm.lastError()));
        for (int n = 0; n < answered.size(); ++n) {
            const commands::ExchangeOutcome o = line.read();
            QVERIFY(o.done());
            const QByteArray where = "exchange " + QByteArray::number(n);
            if (answered[n] < 0) {
                QVERIFY2(o.result.judgement.verdict == core::Verdict::Timeout, where);
                continue;
            }
            QVERIFY2(o.ok(), where);
            QCOMPARE(core::registersOf(o.result.reply).value(0), answered[n]);
            QVERIFY(o.result.rttMs && *o.result.rttMs < delays.value(0));
        }
        QCOMPARE(peer.requests(), answered.size());
    }

    // A scan over RTU over TCP on a healthy bus: station 1's reply comes in
    // pieces, the network pausing inside it past the per-address timeout. It
    // is judged by its frame once whole (listed, late), not taken for a
    // garbled reply of two sensors at one address; stations 2 and 3 are
    // silent and nothing is listed for them.
    void scanJudgesAFrameNotTheNetworksGaps_data() {
        // The reply's pieces: their bytes, and when each is sent (ms after
        // the request; the per-address timeout is 100 ms).
        QTest::addColumn<QList<int>>("bytes");
        QTest::addColumn<QList<int>>("atMs");
        QTest::newRow("whole, late") << QList<int>{13} << QList<int>{130};
        QTest::newRow("two pieces") << QList<int>{5, 8} << QList<int>{0, 130};
        QTest::newRow("three pieces") << QList<int>{5, 4, 4} << QList<int>{0, 130, 150};
    }
    void scanJudgesAFrameNotTheNetworksGaps() {
        QFETCH(QList<int>, bytes);
        QFETCH(QList<int>, atMs);
        Peer peer([bytes, atMs](QByteArrayView request, int) -> QList<Peer::Write> {
            if (request.size() != 8 || request[0] != '\x01' || request[1] != '\x03')
                return {};
            const QByteArray reply = rtuReadReply(1, static_cast<std::uint8_t>(request[5]));
            QList<Peer::Write> writes;
            qsizetype at = 0;
            for (int i = 0; i < bytes.size(); ++i) {
                writes.append({atMs[i], reply.mid(at, bytes[i])});
                at += bytes[i];
            }
            return writes;
        });
        Line line("rtu+tcp", peer.port());
        QVERIFY2(line.comm.setPortOpen(true), qPrintable(line.comm.lastError()));
        commands::Scanner scanner(line.exchanger);
        commands::ScanPlan plan;
        plan.from = 1;
        plan.to = 3;
        plan.timeoutMs = 100;
        const QList<commands::Responder> found = awaited(scanner.run(plan));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].address, 1);
        QVERIFY2(found[0].warning.isEmpty(), qPrintable(found[0].warning));
        QCOMPARE(found[0].reading.verdict, core::Verdict::Ok);
        QVERIFY(found[0].late);
        QCOMPARE(scanner.summary().strayBytes, 0);
    }

    // A bridge that floods the line at loopback speed: the exchange is
    // judged at the longest frame, at once rather than at its timeout, and
    // the connection is read no faster than a bus could carry, so that the
    // flood waits in TCP instead of filling the program.
    void floodIsBounded() {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        const QByteArray noise(64 * 1024, '\x5A');
        connect(&peer, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = peer.nextPendingConnection();
            // As fast as the connection takes it.
            const auto more = [s, &noise] {
                if (s->bytesToWrite() < noise.size())
                    s->write(noise);
            };
            connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
        });
        Line line("rtu+tcp", peer.serverPort());
        qint64 taken = 0;
        connect(&line.comm, &serial::SerialControl::bytesArrived, this,
                [&](const QByteArray& b) { taken += b.size(); });
        QVERIFY2(line.comm.setPortOpen(true), qPrintable(line.comm.lastError()));
        QElapsedTimer since;
        since.start();
        // Polled for a second and a half, as fast as the exchanges close.
        while (since.elapsed() < 1500) {
            const commands::ExchangeOutcome o = line.read();
            QVERIFY(o.done());
            QVERIFY(!o.result.ok());
            QCOMPARE(o.result.reply.size(), core::kLongestRtuFrame);
            QVERIFY(o.result.rttMs && *o.result.rttMs < line.engine.responseTimeoutMs());
        }
        const double seconds = since.elapsed() / 1000.0;
        QVERIFY2(taken <= serial::TcpTransport::kMostBytesPerSecond * (1 + seconds),
                 qPrintable(QStringLiteral("%1 bytes in %2 s").arg(taken).arg(seconds)));
        // Every stray row is a frame long at most, and every drop shown the
        // longest MBAP frame at most.
        for (const commands::TrafficEvent& e : line.rows)
            QVERIFY(e.bytes.size() <= (e.dropped ? core::kMbapHeaderSize + core::kMaxPduSize
                                                 : core::kLongestRtuFrame));
    }
};

QTEST_GUILESS_MAIN(TestTcpReplies)
#include "tst_tcpreplies.moc"
