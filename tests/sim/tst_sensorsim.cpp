// The virtual sensor: its replies checked by an independent master (mbpoll,
// built on libmodbus), and the cases a master rarely provokes checked on the
// device model directly.
#include "sensormodel.h"
#include "simprocess.h"

#include "hexbytes.h"
#include <fcntl.h>
#include <poll.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <termios.h>
#include <unistd.h>

#include <QTest>

namespace {

struct MbpollRun {
    bool ok = false;
    QString out, err;
};

// Runs mbpoll once against a device on the register table `table` (-t).
MbpollRun runMbpoll(const QString& device, const QString& table, const QStringList& args,
                    const QStringList& write = {}) {
    QProcess p;
    p.start("mbpoll", QStringList{"-m", "rtu", "-b", "9600", "-P", "none", "-t", table, "-0", "-1",
                                  "-o", "2"} +
                          args + QStringList{device} + write);
    const bool finished = p.waitForFinished(15000);
    return {finished && p.exitCode() == 0, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// mbpoll on the holding registers; its output, empty on failure.
QString mbpoll(const QString& device, const QStringList& args, const QStringList& write = {}) {
    const MbpollRun run = runMbpoll(device, "4", args, write);
    return run.ok ? run.out : QString();
}

// The sensor's device opened from the master's side, raw, as a serial port is.
class DeviceLine {
public:
    explicit DeviceLine(const QString& path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (m_fd < 0)
            return;
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        tcsetattr(m_fd, TCSANOW, &t);
    }
    ~DeviceLine() { close(); }
    DeviceLine(const DeviceLine&) = delete;
    DeviceLine& operator=(const DeviceLine&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool write(const QByteArray& bytes) {
        return m_fd >= 0 && ::write(m_fd, bytes.constData(), bytes.size()) == bytes.size();
    }
    // What has arrived, waiting up to timeoutMs for at least `atLeast` bytes.
    QByteArray read(qsizetype atLeast, int timeoutMs) {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (m_fd >= 0) {
            char buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                got.append(buf, n);
                continue;
            }
            if (got.size() >= atLeast || clock.elapsed() >= timeoutMs)
                break;
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return got;
    }

private:
    int m_fd = -1;
};

QString hexText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Register 4 (the scaling coefficient, 10000 by default) of station 1, and its reply.
const char* const kReadCoefficient = "01 03 00 04 00 01 C5 CB";
const char* const kCoefficientReply = "01 03 02 27 10 A2 78";

QStringList registers(const QString& out) {
    QStringList values;
    const QRegularExpression re(R"(^\[\d+\]:\s+(\d+))", QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(out); it.hasNext();)
        values << it.next().captured(1);
    return values;
}

} // namespace

class TestSensorSim : public QObject {
    Q_OBJECT
private slots:
    void mbpollAgrees() {
        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            QFAIL("mbpoll is missing: run scripts/setup");
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, {"--values", "4660,-10.5,60,0.02", "--address", "3"});
        QVERIFY(sim.isRunning());
        const QString dev = dir.filePath("ports/COM1");
        QCOMPARE(registers(mbpoll(dev, {"-a", "3", "-r", "0", "-c", "7"})),
                 QStringList({"4660", "64486", "6000", "2", "10000", "1", "1"}));
        QVERIFY(!mbpoll(dev, {"-a", "3", "-r", "2564"}, {"12000"}).isEmpty());
        QVERIFY(!mbpoll(dev, {"-a", "3", "-r", "2566"}, {"30"}).isEmpty());
        QCOMPARE(registers(mbpoll(dev, {"-a", "3", "-r", "4", "-c", "3"})),
                 QStringList({"12000", "1", "30"}));
        // The coefficient scales the illuminance.
        QCOMPARE(registers(mbpoll(dev, {"-a", "3", "-r", "0", "-c", "1"})), QStringList{"5592"});
        // Another address gets no answer: mbpoll times out and fails.
        QVERIFY(mbpoll(dev, {"-a", "4", "-r", "0", "-c", "1"}).isEmpty());
    }

    // An independent master sees function 4 answer like function 3, and an
    // unknown function or a bad range answered with the standard exceptions.
    void mbpollReadsInputRegistersAndSeesExceptions() {
        if (QStandardPaths::findExecutable("mbpoll").isEmpty())
            QFAIL("mbpoll is missing: run scripts/setup");
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, {"--values", "4660,-10.5,60,0.02", "--address", "3"});
        QVERIFY(sim.isRunning());
        const QString dev = dir.filePath("ports/COM1");
        const MbpollRun input = runMbpoll(dev, "3", {"-a", "3", "-r", "0", "-c", "7"});
        QVERIFY2(input.ok, qPrintable(input.err));
        QCOMPARE(registers(input.out),
                 QStringList({"4660", "64486", "6000", "2", "10000", "1", "1"}));
        const MbpollRun past = runMbpoll(dev, "3", {"-a", "3", "-r", "5", "-c", "3"});
        QVERIFY(!past.ok);
        QVERIFY2(past.err.contains("Illegal data address"), qPrintable(past.err));
        // Coils (function 1) and discrete inputs (function 2) are functions it lacks.
        for (const QString table : {"0", "1"}) {
            const MbpollRun bits = runMbpoll(dev, table, {"-a", "3", "-r", "0", "-c", "1"});
            QVERIFY(!bits.ok);
            QVERIFY2(bits.err.contains("Illegal function"), qPrintable(bits.err));
        }
    }

    // Each fault hits the 2nd reply of three: the 1st and 3rd frame it on the line.
    void faultOnTheLine_data() {
        QTest::addColumn<QString>("option");
        // "??" stands for any byte.
        QTest::addColumn<QString>("faulted");
        // clang-format off
        QTest::newRow("wrong address: station 2, CRC correct") << "--wrong-address-every" << "02 03 02 27 10 E6 78";
        QTest::newRow("short: last 3 bytes lost") << "--short-every" << "01 03 02 27";
        QTest::newRow("long: 2 bytes more") << "--long-every" << "01 03 02 27 10 A2 78 ?? ??";
        QTest::newRow("exception 04") << "--exception-every" << "01 83 04 40 F3";
        // clang-format on
    }
    void faultOnTheLine() {
        QFETCH(QString, option);
        QFETCH(QString, faulted);
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, {option, "2", "--no-pacing"});
        QVERIFY(sim.isRunning());
        DeviceLine line(sim.device());
        QVERIFY(line.isOpen());
        const QByteArray request = hexBytes(kReadCoefficient);
        QVERIFY(line.write(request + request + request));
        const QStringList expected =
            QString("%1 %2 %1").arg(QString(kCoefficientReply), faulted).split(' ');
        const QStringList got = hexText(line.read(expected.size(), 5000)).split(' ');
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            if (expected[i] != "??")
                QCOMPARE(got[i], expected[i]);
    }

    // --drop-every 1 is a sensor that never answers.
    void dropEveryOneIsSilent() {
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, {"--drop-every", "1", "--no-pacing", "--log"});
        QVERIFY(sim.isRunning());
        DeviceLine line(sim.device());
        QVERIFY(line.isOpen());
        QVERIFY(line.write(hexBytes(kReadCoefficient)));
        QTRY_COMPARE(sim.log().count("RX "), 1);
        // The sensor handles one request completely before it reads the next, so
        // once it has logged the 2nd, any reply to the 1st would be on the line.
        QVERIFY(line.write(hexBytes("FA 25 02 00 00 01 99 FE")));
        QTRY_COMPARE(sim.log().count("RX "), 2);
        QCOMPARE(hexText(line.read(1, 0)), QString());
        QVERIFY(!sim.log().contains("TX "));
    }

    // --hup-timeout 0: the sensor outlives every hang-up; a timeout of 0.2 s
    // ends the other one meanwhile.
    void hupTimeoutZeroNeverExits() {
        QTemporaryDir dir;
        SimProcess lasting(dir.path(), 1, {"--hup-timeout", "0", "--no-pacing"});
        SimProcess brief(dir.path(), 2, {"--hup-timeout", "0.2", "--no-pacing"});
        QVERIFY(lasting.isRunning());
        QVERIFY(brief.isRunning());
        for (SimProcess* sim : {&lasting, &brief}) {
            DeviceLine line(sim->device());
            QVERIFY(line.write(hexBytes(kReadCoefficient)));
            QCOMPARE(hexText(line.read(7, 5000)), QString(kCoefficientReply));
        } // both lines hang up here
        QTRY_VERIFY_WITH_TIMEOUT(!brief.isRunning(), 5000);
        QVERIFY(!QFileInfo::exists(dir.filePath("ports/COM2")));
        QVERIFY(lasting.isRunning());
        DeviceLine again(lasting.device());
        QVERIFY(again.write(hexBytes(kReadCoefficient)));
        QCOMPARE(hexText(again.read(7, 5000)), QString(kCoefficientReply));
        QVERIFY(QFileInfo(dir.filePath("ports/COM1")).isSymLink());
    }

    void replies_data() {
        // clang-format off
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("address query FA 25 01 01 ..") << hexBytes("FA 25 02 00 00 01 99 FE") << hexBytes("FA 25 01 01 E1 67");
        QTest::newRow("address change 01 -> 05") << hexBytes("01 06 0B 00 00 05 4B ED") << hexBytes("05 06 01 05 21 7A");
        QTest::newRow("write mode echoes") << hexBytes("01 06 0A 05 00 02 1B D2") << hexBytes("01 06 0A 05 00 02 1B D2");
        QTest::newRow("read past register 6: exception 83 02") << hexBytes("01 03 00 06 00 02 24 0A") << hexBytes("01 83 02 C0 F1");
        QTest::newRow("address 36 refused: exception 86 03") << hexBytes("01 06 0B 00 00 24 8B F5") << hexBytes("01 86 03 02 61");
        QTest::newRow("function 4 reads the same map") << hexBytes("01 04 00 04 00 03 F1 CA") << hexBytes("01 04 06 27 10 00 01 00 01 37 87");
        QTest::newRow("function 4 past register 6: exception 84 02") << hexBytes("01 04 00 06 00 02 91 CA") << hexBytes("01 84 02 C2 C1");
        QTest::newRow("unknown function 10: exception 90 01") << hexBytes("01 10 00 04 00 01 40 08") << hexBytes("01 90 01 8D C0");
        QTest::newRow("query function 25 to a station: exception A5 01") << hexBytes("01 25 02 00 00 01 8C 75") << hexBytes("01 A5 01 9A 90");
        QTest::newRow("other address: silence") << hexBytes("02 03 00 00 00 04 44 3A") << QByteArray();
        // clang-format on
    }
    void replies() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        sim::SensorModel model;
        QVERIFY(sim::SensorModel::crcOk(request));
        const QByteArray got = model.handle(request);
        QCOMPARE(got.toHex(' ').toUpper(), reply.toHex(' ').toUpper());
        if (!got.isEmpty())
            QVERIFY(sim::SensorModel::crcOk(got));
    }

    void upload() {
        sim::SensorModel model;
        model.pin({100, 25.3, 50, 1});
        const QByteArray up = model.upload();
        QCOMPARE(up.size(), 11);
        QCOMPARE(up.first(9), hexBytes("01 03 06 00 64 09 E2 13 88"));
        QVERIFY(sim::SensorModel::crcOk(up));
    }

    void driftStaysPlausible() {
        sim::SensorModel model(42);
        for (double t = 0; t < 1200; t += 7) {
            model.advance(t);
            const auto r = model.measurementRegisters();
            const double celsius = static_cast<std::int16_t>(r[1]) / 100.0;
            QVERIFY(celsius > -5 && celsius < 40);
            QVERIFY(r[2] <= 10000);
            QVERIFY(r[3] < 2000);
        }
    }
};

QTEST_GUILESS_MAIN(TestSensorSim)
#include "tst_sensorsim.moc"
