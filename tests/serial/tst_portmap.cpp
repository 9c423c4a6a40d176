// SPDX-License-Identifier: GPL-3.0-or-later
// Port mapping: which device each COM number stands for, and why one stands
// for none, with and without a ports/ folder beside the program.
#include "serial/commcontrol.h"
#include "serial/portmap.h"

#include "brokenports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class Folder { None, Present };
enum class Entry { None, Alive, Dangling };

// The system's ports as a fixed list, counting how often they are asked for.
serial::PortMap::Lister fixedPorts(QStringList ports, int* calls) {
    return [ports = std::move(ports), calls] {
        ++*calls;
        return ports;
    };
}

} // namespace

Q_DECLARE_METATYPE(Folder)
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(serial::PortNaming)

class TestPortMap : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Lays out the program directory; returns the target an entry points at.
    QString layout(Folder folder, Entry entry, int entryAt) {
        const QDir dir(m_dir.path());
        if (folder == Folder::Present)
            dir.mkpath("ports");
        const QString target = dir.filePath("ttyFAKE0");
        if (entry == Entry::Alive) {
            QFile f(target);
            f.open(QIODevice::WriteOnly);
        }
        if (entry != Entry::None)
            QFile::link(target, dir.filePath(QStringLiteral("ports/COM%1").arg(entryAt)));
        return target;
    }

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup() {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void mapping_data() {
        QTest::addColumn<Folder>("folder");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<int>("entryAt");
        QTest::addColumn<int>("n");
        // "@entry" stands for the entry's path in ports/.
        QTest::addColumn<QString>("device");
        // "@target" stands for the entry's target.
        QTest::addColumn<QString>("reason");
        const QString none = "COM%1 没有对应的串口设备";
        // clang-format off
        QTest::newRow("no ports/ folder: the n-th system port") << Folder::None << Entry::None << 0 << 2 << "/dev/ttyUSB0" << "";
        QTest::newRow("no ports/ folder: past the system's ports") << Folder::None << Entry::None << 0 << 3 << "" << none.arg(3);
        QTest::newRow("entry alive") << Folder::Present << Entry::Alive << 1 << 1 << "@entry" << "";
        QTest::newRow("entry alive at COM16") << Folder::Present << Entry::Alive << 16 << 16 << "@entry" << "";
        QTest::newRow("entry dangling") << Folder::Present << Entry::Dangling << 1 << 1 << "@entry" << "COM1 (ports/COM1 -> @target): 设备不存在";
        QTest::newRow("ports/ empty: no device, not the system's") << Folder::Present << Entry::None << 0 << 1 << "" << none.arg(1) + " (ports/ 文件夹中没有此项)";
        QTest::newRow("ports/ with another entry only") << Folder::Present << Entry::Alive << 2 << 1 << "" << none.arg(1) + " (ports/ 文件夹中没有此项)";
        // clang-format on
    }
    void mapping() {
        QFETCH(Folder, folder);
        QFETCH(Entry, entry);
        QFETCH(int, entryAt);
        QFETCH(int, n);
        QFETCH(QString, device);
        QFETCH(QString, reason);
        const QString target = layout(folder, entry, entryAt);
        device.replace("@entry", m_dir.filePath(QStringLiteral("ports/COM%1").arg(n)));
        reason.replace("@target", target);

        int calls = 0;
        const serial::PortMap map(m_dir.path(), fixedPorts({"/dev/ttyS0", "/dev/ttyUSB0"}, &calls));
        QString why = "stale";
        QCOMPARE(map.deviceFor(n, &why), device);
        QCOMPARE(why, reason);
        QCOMPARE(map.deviceFor(n), device);

        // The whole list in one pass says the same for this entry.
        const QList<serial::PortEntry> all = map.describeAll(16);
        QCOMPARE(all.size(), 16);
        QCOMPARE(all[n - 1].device, device);
        QCOMPARE(all[n - 1].reason, reason);
        for (int i = 1; i <= 16; ++i) {
            QString r;
            const QString d = map.deviceFor(i, &r);
            QCOMPARE(all[i - 1], (serial::PortEntry{d, r}));
        }
    }

    // A "ports" that is there but no folder to read (a stick not mounted, a
    // file, a loop) stands for no device: never for the system's ports, which
    // are not even asked, and the control opens nothing and says why.
    void brokenFolderStandsForNoDevice_data() { addBrokenPortsRows(); }
    void brokenFolderStandsForNoDevice() {
        QFETCH(BrokenPorts, ports);
        MAKE_BROKEN_PORTS(m_dir.path(), ports);
        int calls = 0;
        const serial::PortMap map(m_dir.path(), fixedPorts({"/dev/ttyS0", "/dev/ttyUSB0"}, &calls));
        const std::optional<QString> broken = map.brokenFolder();
        QVERIFY(broken);
        QVERIFY2(broken->contains(m_dir.filePath("ports") + " 不是可读的文件夹"),
                 qPrintable(*broken));
        for (const serial::PortEntry& e : map.describeAll(16)) {
            QCOMPARE(e.device, QString());
            QVERIFY2(e.reason.endsWith(QString("不打开：") + *broken), qPrintable(e.reason));
        }
        QString why;
        QCOMPARE(map.deviceFor(1, &why), QString());
        QCOMPARE(why, "COM1 不打开：" + *broken);
        QCOMPARE(calls, 0);

        serial::CommControl ctl{serial::PortMap(m_dir.path(), fixedPorts({"/dev/ttyS0"}, &calls))};
        QVERIFY(ctl.setCommPort(1));
        QVERIFY(!ctl.setPortOpen(true));
        QCOMPARE(ctl.lastError(), why);
        QCOMPARE(calls, 0);
    }

    void folderOrNothingIsNotBroken() {
        const serial::PortMap map(m_dir.path());
        QCOMPARE(map.brokenFolder(), std::nullopt);
        QVERIFY(QDir(m_dir.path()).mkpath("real/ports"));
        QVERIFY(QFile::link(m_dir.filePath("real/ports"), m_dir.filePath("ports")));
        QCOMPARE(map.brokenFolder(), std::nullopt);
    }

    // Where COM numbers are the system's (Windows), a ports/ entry is a text
    // file naming the device or a gateway's URL; without ports/ COMN is the
    // system's COMN, any N. The Linux naming reads the same file as a device
    // path unless it holds a URL.
    void textEntries_data() {
        QTest::addColumn<serial::PortNaming>("naming");
        QTest::addColumn<bool>("folder");
        // Written as ports/COM3 unless null.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        // "@entry" stands for the path of ports/COM3.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("reason");
        const auto system = serial::PortNaming::System;
        const auto listed = serial::PortNaming::Listed;
        const QString url = "rtu+tcp://127.0.0.1:5020";
        const QString missing = "COM%1 没有对应的串口设备 (ports/ 文件夹中没有此项)";
        // clang-format off
        QTest::newRow("system: no ports/, COM3") << system << false << QString() << 3 << "COM3" << "";
        QTest::newRow("system: no ports/, COM34") << system << false << QString() << 34 << "COM34" << "";
        QTest::newRow("system: entry names COM34") << system << true << "COM34\r\n" << 3 << "COM34" << "";
        QTest::newRow("system: entry names \\\\.\\COM34, blanks around") << system << true << "  \\\\.\\COM34 \nrest" << 3 << "\\\\.\\COM34" << "";
        QTest::newRow("system: entry names a gateway") << system << true << url + "\n" << 3 << url << "";
        QTest::newRow("system: ports/ without the entry") << system << true << QString() << 3 << "" << missing.arg(3);
        QTest::newRow("system: other entry only") << system << true << "COM34" << 4 << "" << missing.arg(4);
        QTest::newRow("listed: a name is no device") << listed << true << "COM34\n" << 3 << "@entry" << "";
        QTest::newRow("listed: entry names a gateway") << listed << true << url << 3 << url << "";
        // clang-format on
    }
    void textEntries() {
        QFETCH(serial::PortNaming, naming);
        QFETCH(bool, folder);
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, device);
        QFETCH(QString, reason);
        const QDir dir(m_dir.path());
        if (folder)
            QVERIFY(dir.mkpath("ports"));
        if (!text.isNull()) {
            QFile f(dir.filePath("ports/COM3"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        }
        device.replace("@entry", dir.filePath("ports/COM3"));

        int calls = 0;
        const serial::PortMap map(m_dir.path(), fixedPorts({"/dev/ttyS0"}, &calls), naming);
        QString why = "stale";
        QCOMPARE(map.deviceFor(n, &why), device);
        QCOMPARE(why, reason);
        QCOMPARE(calls, 0);
    }

    void describeAllEnumeratesOnce() {
        int calls = 0;
        const serial::PortMap map(m_dir.path(), fixedPorts({"/dev/ttyS0"}, &calls));
        const QList<serial::PortEntry> all = map.describeAll(16);
        QCOMPARE(calls, 1);
        QCOMPARE(all[0].device, QString("/dev/ttyS0"));
        QCOMPARE(all[15].reason, QString("COM16 没有对应的串口设备"));
    }

    void withPortsFolderTheSystemIsNotAsked() {
        QVERIFY(QDir(m_dir.path()).mkpath("ports"));
        int calls = 0;
        const serial::PortMap map(m_dir.path(), fixedPorts({"/dev/ttyS0"}, &calls));
        map.describeAll(16);
        map.deviceFor(1);
        QCOMPARE(calls, 0);
    }

    void nonPositiveNumberHasNoDevice() {
        int calls = 0;
        const serial::PortMap map(m_dir.path(), fixedPorts({"/dev/ttyS0"}, &calls));
        QString why;
        QCOMPARE(map.deviceFor(0, &why), QString());
        QCOMPARE(why, QString("COM0 没有对应的串口设备"));
        QVERIFY(map.describeAll(0).isEmpty());
    }

    void byDefaultTheSystemIsAsked() {
        const serial::PortMap map(m_dir.path());
        const QStringList system = serial::PortMap::systemPorts();
        QCOMPARE(map.deviceFor(1), system.value(0));
        QCOMPARE(map.describeAll(16)[0].device, system.value(0));
    }

    // The mend: with ports/ present, a COM number without an entry opens
    // nothing, and the serial control reports why.
    void unmappedPortOpensNothing() {
        QVERIFY(QDir(m_dir.path()).mkpath("ports"));
        int calls = 0;
        serial::CommControl ctl{serial::PortMap(m_dir.path(), fixedPorts({"/dev/ttyS0"}, &calls))};
        QVERIFY(ctl.setCommPort(1));
        QVERIFY(!ctl.setPortOpen(true));
        QVERIFY(!ctl.portOpen());
        QCOMPARE(ctl.lastError(), QString("COM1 没有对应的串口设备 (ports/ 文件夹中没有此项)"));
    }
};

QTEST_GUILESS_MAIN(TestPortMap)
#include "tst_portmap.moc"
