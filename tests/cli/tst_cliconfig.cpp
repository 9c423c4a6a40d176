// SPDX-License-Identifier: GPL-3.0-or-later
// sensortool-cli --config FILE: a bad file is a usage error (exit 2) naming
// the file, the line and what is allowed, before any port opens; what stands
// at the path must be a regular file; a good file sets the run's options and
// the command line wins over it, against sensorsim on a pseudo-terminal.
#include "clirun.h"

#include <QFile>
#include <QTest>
#include <sys/stat.h>

namespace {

bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

class TestCliConfig : public QObject {
    Q_OBJECT

private slots:
    void badFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error"); // after "PATH:"
        QTest::newRow("unknown key")
            << QByteArray("port = /dev/ttyS0\ncolour = red\n")
            << "2: unknown key 'colour' (the keys: port, baud, parity, stop-bits, addr, timeout, "
               "retries, traffic-log, interval, count, csv, mqtt, mqtt-prefix, mqtt-user, "
               "mqtt-client-id, ha-discovery)";
        QTest::newRow("rate") << QByteArray("# bus 1\n\nbaud = 1200\n")
                              << "3: --baud: '1200' is not one of 4800, 9600, 14400, 19200";
        QTest::newRow("parity") << QByteArray("parity = X\n")
                                << "1: --parity: 'X' is none of N, E, O";
        QTest::newRow("stations") << QByteArray("addr = 1-5,3\n")
                                  << "1: --addr: station 3 is named twice in '1-5,3'";
        QTest::newRow("interval")
            << QByteArray("; poll\ninterval = 20\n")
            << "2: --interval: The poll interval you entered is not valid; it must be a number "
               "from 50 to 60000! (allowed: 50 to 60000 ms)";
        QTest::newRow("broker") << QByteArray("mqtt = tcp://broker:1883\n") << "1: --mqtt: ";
        QTest::newRow("discovery prefix")
            << QByteArray("mqtt = mqtt://127.0.0.1\nha-discovery = ha/#\n")
            << "2: --ha-discovery: ";
        QTest::newRow("value missing") << QByteArray("csv =\n") << "1: --csv needs a value";
        QTest::newRow("no equals sign")
            << QByteArray("port /dev/ttyS0\n") << "1: 'port /dev/ttyS0' is no key = value line";
        QTest::newRow("section") << QByteArray("[poll]\n")
                                 << "1: '[poll]': the file has no sections, only key = value lines";
        QTest::newRow("twice") << QByteArray("port = a\r\nbaud = 9600\r\nport = b\r\n")
                               << "3: 'port' again (first on line 1)";
    }

    void badFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("bus1.conf");
        QVERIFY(writeFile(path, content));
        const Run r = runCli({"--config", path, "poll", "--count", "1"});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith("sensortool-cli: " + path + ':' + error), qPrintable(r.err));
        QVERIFY2(!r.err.contains("cannot open"), qPrintable(r.err)); // refused before the port
    }

    // Only a regular file is read: nothing blocks on a FIFO or a device.
    void notARegularFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << "none.conf"
                                 << "no such file";
        QTest::newRow("folder") << "folder"
                                << "not a regular file";
        QTest::newRow("fifo") << "fifo"
                              << "not a regular file";
        QTest::newRow("device") << "/dev/zero"
                                << "not a regular file";
    }

    void notARegularFile() {
        QFETCH(QString, name);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        const QString path = name.startsWith('/') ? name : dir.filePath(name);
        const Run r = runCli({"--config", path, "poll", "--count", "1"});
        QVERIFY(r.finished);
        QCOMPARE(r.code, 2);
        QVERIFY2(
            r.err.startsWith(QStringLiteral("sensortool-cli: --config: %1: %2").arg(path, why)),
            qPrintable(r.err));
    }

    // The file sets the line, the stations and the count; the command line
    // wins where it gives an option too; keys of options a command lacks are
    // passed over by it.
    void fileAndCommandLine_data() {
        QTest::addColumn<QString>("fileStations");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("polled"); // the stations each output line names, in order
        QTest::newRow("file alone")
            << "3,5" << QStringList{"poll"} << QStringList{"3", "5", "3", "5"};
        QTest::newRow("command line count")
            << "3,5" << QStringList{"poll", "--count", "1"} << QStringList{"3", "5"};
        QTest::newRow("command line stations")
            << "3,5" << QStringList{"--addr", "5", "poll"} << QStringList{"5", "5"};
        QTest::newRow("read takes no interval") << "5" << QStringList{"read"} << QStringList{"5"};
    }

    void fileAndCommandLine() {
        QFETCH(QString, fileStations);
        QFETCH(QStringList, args);
        QFETCH(QStringList, polled);
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, {"--stations", "3,5"});
        QVERIFY(sim.isRunning());
        const QString path = dir.filePath("bus1.conf");
        QVERIFY(writeFile(path, QStringLiteral("port = %1\nbaud = 9600\naddr = %2\ntimeout = 500\n"
                                               "interval = 50\ncount = 2\n")
                                    .arg(dir.filePath("ports/COM1"), fileStations)
                                    .toUtf8()));
        const Run r = runCli(QStringList{"--config", path, "--json"} + args);
        QCOMPARE(r.code, 0);
        QStringList seen;
        for (const QString& l : lines(r.out))
            seen << QString::number(jsonLine(l)["address"].toInt());
        QCOMPARE(seen, polled);
    }
};

QTEST_MAIN(TestCliConfig)
#include "tst_cliconfig.moc"
