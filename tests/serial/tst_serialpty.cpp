// The QSerialPort serial control over real pseudo-terminal pairs: the test
// plays the device on the master side.
#include "livewindow.h"
#include "ptypair.h"
#include "serial/commcontrol.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSerialPty : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<serial::CommControl> m_ctl;

    void link(int n, const QString& target) {
        QDir(m_dir.path()).mkpath("ports");
        const QString entry = m_dir.filePath(QStringLiteral("ports/COM%1").arg(n));
        QFile::remove(entry);
        QVERIFY(QFile::link(target, entry));
    }

private slots:
    void init() {
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(m_pty->isValid());
        link(1, m_pty->slavePath());
        m_ctl = std::make_unique<serial::CommControl>(serial::PortMap(m_dir.path()));
        QVERIFY(m_ctl->setCommPort(1));
        QVERIFY(m_ctl->setSettings("9600,N,8,1"));
        QVERIFY2(m_ctl->setPortOpen(true), qPrintable(m_ctl->lastError()));
    }
    void cleanup() {
        m_ctl.reset();
        m_pty.reset();
    }

    void requestArrivesWhole() {
        const QByteArray frame = QByteArray::fromHex("0103000000044409");
        QVERIFY(m_ctl->output(frame));
        QCOMPARE(m_pty->read(8, 2000), frame);
    }

    // More than the line takes at once: the rest waits in QSerialPort, and a
    // frame handed over meanwhile goes out after it, never ahead.
    void framesLeaveInOrderWhenTheLineIsFull() {
        QByteArray big(256 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7 + i / 251);
        const QByteArray frame = QByteArray::fromHex("0103000000044409");
        QVERIFY(m_ctl->output(big));
        QVERIFY(m_ctl->output(frame));
        const QByteArray got = m_pty->read(int(big.size() + frame.size()), 10000);
        QCOMPARE(got.size(), big.size() + frame.size());
        QVERIFY(got.startsWith(big));
        QVERIFY(got.endsWith(frame));
    }

    void thresholdFiresAtExactlyN() {
        QSignalSpy spy(m_ctl.get(), &serial::SerialControl::OnComm);
        QVERIFY(m_ctl->setRThreshold(13));
        m_pty->write(QByteArray(12, '\x11'));
        QTRY_COMPARE(m_ctl->inBufferCount(), 12);
        QVERIFY(!spy.wait(100));
        m_pty->write(QByteArray(1, '\x22'));
        QVERIFY(spy.wait(2000));
        QCOMPARE(m_ctl->commEvent(), serial::kEvReceive);
        const QByteArray block = m_ctl->input();
        QCOMPARE(block.size(), 13);
        QCOMPARE(block.back(), '\x22');
        // Once Input has emptied the buffer, the next event needs N new bytes.
        spy.clear();
        m_pty->write(QByteArray(12, '\x33'));
        QTRY_COMPARE(m_ctl->inBufferCount(), 12);
        QCOMPARE(spy.size(), 0);
    }

    void thresholdZeroRaisesNothing() {
        QSignalSpy spy(m_ctl.get(), &serial::SerialControl::OnComm);
        QVERIFY(m_ctl->setRThreshold(0));
        m_pty->write(QByteArray(40, '\x01'));
        QTRY_COMPARE(m_ctl->inBufferCount(), 40);
        QCOMPARE(spy.size(), 0);
    }

    void discardEmptiesTheBuffer() {
        m_pty->write("stale");
        QTRY_COMPARE(m_ctl->inBufferCount(), 5);
        QVERIFY(m_ctl->setInBufferCount(0));
        QCOMPARE(m_ctl->inBufferCount(), 0);
        m_pty->write("ok");
        QTRY_COMPARE(m_ctl->inBufferCount(), 2);
        QCOMPARE(m_ctl->input(), QByteArray("ok"));
    }

    void bufferIsCapped() {
        m_ctl->setRThreshold(0);
        for (int i = 0; i < 8; ++i)
            m_pty->write(QByteArray(1024, '\x55'));
        // The control fills up to its cap and leaves the rest with the system.
        QTRY_COMPARE(m_ctl->inBufferCount(), serial::CommControl::kReadBufferCap);
        QCOMPARE(m_ctl->input().size(), serial::CommControl::kReadBufferCap);
        // Nothing of it is lost: once Input has made room the rest comes,
        // told to the taps as any arrival.
        QSignalSpy arrived(m_ctl.get(), &serial::SerialControl::bytesArrived);
        QTRY_COMPARE(m_ctl->inBufferCount(), serial::CommControl::kReadBufferCap);
        QCOMPARE(m_ctl->input(), QByteArray(4096, '\x55'));
        QVERIFY(!arrived.isEmpty());
        QCOMPARE(m_ctl->inBufferCount(), 0);
    }

    void closedPortSettingsDoNothing() {
        QVERIFY(m_ctl->setPortOpen(false));
        QVERIFY(!m_ctl->portOpen());
        QVERIFY(m_ctl->setRThreshold(6));
        QVERIFY(m_ctl->setInBufferCount(0));
        QVERIFY(m_ctl->setOutBufferCount(0));
        QVERIFY(m_ctl->setInputLen(0));
        QVERIFY(m_ctl->setInputMode(serial::kInputModeBinary));
        QVERIFY(!m_ctl->output(QByteArray(8, '\0')));
        QCOMPARE(m_ctl->input(), QByteArray());
        QCOMPARE(m_pty->read(1, 50), QByteArray());
    }

    void commPortRules() {
        QVERIFY(!m_ctl->setCommPort(2)); // open
        QCOMPARE(m_ctl->commPort(), 1);
        m_ctl->setPortOpen(false);
        QVERIFY(!m_ctl->setCommPort(0));
        QVERIFY(!m_ctl->setCommPort(-1));
        QVERIFY(m_ctl->setCommPort(16));
        QCOMPARE(m_ctl->commPort(), 16);
    }

    void settingsRules_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("accepted");
        for (const char* ok : {"4800,N,8,1", "9600,N,8,1", "14400,N,8,1", "19200,N,8,1"})
            QTest::addRow("%s", ok) << QString(ok) << true;
        // Only the four rates of the baud list: a rate the system could set
        // (2400, 38400, 115200) or not (12345) is refused all the same.
        for (const char* bad :
             {"2400,N,8,1", "12345,N,8,1", "38400,N,8,1", "115200,N,8,1", "4801,N,8,1", "0,N,8,1",
              "-9600,N,8,1", "9600", "fast,N,8,1", "9600,X,8,1", ""})
            QTest::addRow("refused '%s'", bad) << QString(bad) << false;
    }
    void settingsRules() {
        QFETCH(QString, settings);
        QFETCH(bool, accepted);
        QCOMPARE(m_ctl->setSettings(settings), accepted);
        QCOMPARE(m_ctl->settings(), accepted ? settings : QString("9600,N,8,1"));
        QVERIFY(m_ctl->portOpen());
        // The line still carries bytes at the new rate.
        QVERIFY(m_ctl->output("x"));
        QCOMPARE(m_pty->read(1, 2000), QByteArray("x"));
    }

    void openFailsForMissingDevice() {
        m_ctl->setPortOpen(false);
        link(2, m_dir.filePath("no-such-device"));
        QVERIFY(m_ctl->setCommPort(2));
        QVERIFY(!m_ctl->setPortOpen(true));
        QVERIFY(!m_ctl->portOpen());
        QVERIFY(m_ctl->lastError().contains("COM2"));
    }

    void openFailsWhenHeld() {
        serial::CommControl other{serial::PortMap(m_dir.path())};
        QVERIFY(other.setCommPort(1));
        QVERIFY(!other.setPortOpen(true));
        QVERIFY(!other.portOpen());
        // The lock of the first control is a permission error, whose reason
        // points at the group that grants access on Linux.
        QVERIFY2(other.lastError().startsWith("COM1 (") &&
                     other.lastError().contains("设备被其他程序占用或没有访问权限") &&
                     other.lastError().contains("dialout"),
                 qPrintable(other.lastError()));
    }

    void systemPortOrder() {
        const QStringList listed = {"/dev/ttyS1",   "/dev/ttyUSB10", "/dev/ttyACM0",
                                    "/dev/ttyUSB2", "/dev/ttyS0",    "/dev/ttyAMA0"};
        QCOMPARE(serial::PortMap::ordered(listed),
                 QStringList({"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyAMA0",
                              "/dev/ttyS0", "/dev/ttyS1"}));
    }

    void linkInProgramDirectoryWins() {
        const serial::PortMap map(m_dir.path());
        QCOMPARE(map.deviceFor(1), m_dir.filePath("ports/COM1"));
        QCOMPARE(map.deviceFor(0), QString());
    }

    void vanishedDeviceClosesPortWithoutSpinning() {
        QSignalSpy spy(m_ctl.get(), &serial::SerialControl::OnComm);
        m_ctl->setRThreshold(1);
        m_pty->closeMaster();
        QVERIFY(spy.wait(2000));
        QCOMPARE(m_ctl->commEvent(), serial::kEvPortLost);
        QVERIFY(!m_ctl->portOpen());
        QVERIFY(!m_ctl->lastError().isEmpty());
        const double before = cpuSeconds();
        QTest::qWait(500); // the event loop runs; a spinning port would burn this time
        const double used = cpuSeconds() - before;
        QVERIFY2(used < 0.1, qPrintable(QString("CPU %1 s in 0.5 s").arg(used)));
        QCOMPARE(spy.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSerialPty)
#include "tst_serialpty.moc"
