// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the tool writes, on a full disk, over a FIFO or a device node and
// in a read-only folder: the old file stays byte for byte, the reason is
// given, a special file is refused without blocking and left where it is. The
// disk is a small tmpfs mounted for the test (root only: skipped otherwise).
#include "simprocess.h"
#include "windowfixture.h"

#include "commands/commissioning.h"
#include "commands/trafficlogfile.h"
#include "record/csvwriter.h"
#include "record/readingstore.h"
#include "serial/outputfile.h"
#include "serial/settingsfile.h"
#include "ui/preferences.h"
#include "ui/recordpdf.h"
#include "ui/trafficwindow.h"
#include "ui/workbench.h"

#include <cerrno>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#ifndef SENSORTOOL_CLI_PATH
#error "SENSORTOOL_CLI_PATH must name the sensortool-cli binary"
#endif

namespace {

enum class Fault { FullDisk, Fifo, Device, ReadOnlyFolder };
const QList<Fault> kFaults = {Fault::FullDisk, Fault::Fifo, Fault::Device, Fault::ReadOnlyFolder};

// A row named after what is written and the fault.
QTestData& addRow(const QString& what, Fault fault) {
    static const char* names[] = {"full disk", "FIFO", "device", "read-only folder"};
    return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(what, names[int(fault)])));
}
enum class Kind { WholeFile, CommSet, Preferences, RecordJson, RecordPdf, TrendCsv };

const QByteArray kOld = "[ui]\nlanguage=zh\n";

QString systemReason(int error) {
    return qt_error_string(error);
}

// A folder for the fault: a tmpfs of 64 KiB of its own, unmounted at the
// end, where the fault needs a disk to fill or to make read-only.
bool needsMount(Fault fault) {
    return fault == Fault::FullDisk || fault == Fault::ReadOnlyFolder;
}

class Mount {
public:
    explicit Mount(bool needed = true) {
        if (!needed)
            return;
        const QByteArray where = QFile::encodeName(m_dir.path());
        m_mounted = ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID, "size=64k") == 0;
        if (!m_mounted)
            m_why = QStringLiteral("cannot mount a tmpfs (%1): the test needs root")
                        .arg(systemReason(errno));
    }
    ~Mount() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool ok() const { return m_mounted || m_why.isEmpty(); }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    bool readOnly() {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID, "size=64k") == 0;
    }
    // Fills every byte left, down to the last one.
    bool fill() {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
        return filler.error() == QFileDevice::ResourceError;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

// What stands at a path: its type, device numbers and, for a file, its bytes.
QString identity(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    QString id = QStringLiteral("mode %1 rdev %2").arg(st.st_mode, 0, 8).arg(st.st_rdev);
    if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            id += QStringLiteral(" bytes ") + QString::fromLatin1(f.readAll().toHex());
    }
    return id;
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                               QDir::NoDotAndDotDot);
}

// Puts the fault in place at path (the good file there first, where the fault
// leaves one); false with the reason when the system does not allow it.
bool arrange(Mount& mount, Fault fault, const QString& path, bool withOldFile, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    auto writeOld = [&] {
        QFile f(path);
        return !withOldFile || (f.open(QIODevice::WriteOnly) && f.write(kOld) == kOld.size());
    };
    bool ok = false;
    switch (fault) {
    case Fault::FullDisk:
        ok = writeOld() && mount.fill();
        break;
    case Fault::Fifo:
        ok = ::mkfifo(name.constData(), 0644) == 0;
        break;
    case Fault::Device:
        // A node of its own with the numbers of /dev/null.
        ok = ::mknod(name.constData(), S_IFCHR | 0644, makedev(1, 3)) == 0;
        break;
    case Fault::ReadOnlyFolder:
        ok = writeOld() && mount.readOnly();
        break;
    }
    if (!ok)
        *why = QStringLiteral("cannot arrange the fault: %1").arg(systemReason(errno));
    return ok;
}

// The reason a refusal or failure names, per fault.
QString reasonFor(Fault fault) {
    switch (fault) {
    case Fault::FullDisk:
        return systemReason(ENOSPC);
    case Fault::Fifo:
        return QStringLiteral("命名管道");
    case Fault::Device:
        return QStringLiteral("设备");
    case Fault::ReadOnlyFolder:
        return systemReason(EROFS);
    }
    return {};
}

commands::CommissioningRecord someRecord() {
    commands::CommissioningRecord r;
    r.time = QDateTime::currentDateTime();
    r.port = QStringLiteral("COM1");
    r.baud = 9600;
    r.address = 3;
    r.note = QStringLiteral("bench");
    return r;
}

// One save of a kind to path; false with the reason.
bool save(Kind kind, const QString& path, QString* error) {
    switch (kind) {
    case Kind::WholeFile:
        return serial::writeWholeFile(path, QByteArray(3000, 'n'), error);
    case Kind::CommSet:
        return serial::writeSettingsFile(path, 3, 9600, error);
    case Kind::Preferences:
        return ui::savePreferences(
            QFileInfo(path).path(), [](QSettings& s) { s.setValue("ui/language", "en"); }, error);
    case Kind::RecordJson:
        return commands::writeRecordJson(someRecord(), path, error);
    case Kind::RecordPdf:
        return ui::writeRecordPdf(someRecord(), path, error);
    case Kind::TrendCsv: {
        record::ReadingStore store(4);
        for (int i = 0; i < 10; ++i)
            store.append(1000 * i, {1.0 * i, 2, 3, 4}, true);
        return record::exportRange(store, 0, 100000, path, error);
    }
    }
    return false;
}

QString fileNameOf(Kind kind) {
    switch (kind) {
    case Kind::CommSet:
        return QStringLiteral("comm.set");
    case Kind::Preferences:
        return QStringLiteral("sensortool.ini");
    case Kind::RecordPdf:
        return QStringLiteral("record.pdf");
    case Kind::RecordJson:
        return QStringLiteral("record.json");
    case Kind::TrendCsv:
        return QStringLiteral("trend.csv");
    case Kind::WholeFile:
        break;
    }
    return QStringLiteral("saved.txt");
}

commands::TrafficEvent someFrame() {
    return {QDateTime::currentDateTime(),
            core::Direction::Tx,
            QByteArray::fromHex("010300000004440900"),
            {},
            0,
            {}};
}

core::Reading someReading() {
    core::Reading r;
    r.time = QDateTime::currentDateTime();
    r.address = 3;
    r.verdict = core::Verdict::Ok;
    r.values = {"1234", "25.3", "45.6", "3.2"};
    r.rttMs = 12.5;
    return r;
}

struct Run {
    bool finished = false;
    int code = -1;
    QString err;
};

// The built command line, ended when it has not finished within 15 s (a
// FIFO blocking its opening).
Run runCli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(SENSORTOOL_CLI_PATH), args);
    Run r;
    r.finished = p.waitForFinished(15000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Kind)

class TestOutputs : public QObject {
    Q_OBJECT
private slots:
    // The whole-file writer itself: a save replaces the file whole, keeps its
    // permissions and leaves nothing beside it; a link is followed.
    void wholeFileReplaces() {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(kOld);
        old.close();
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QString error;
        QVERIFY2(serial::writeWholeFile(path, "new\n", &error), qPrintable(error));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("new\n"));
        QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(entries(dir.path()), QStringList{"out.txt"});

        const QString link = dir.filePath("link.txt");
        QVERIFY(QFile::link(path, link));
        QVERIFY2(serial::writeWholeFile(link, "via link\n", &error), qPrintable(error));
        QVERIFY(QFileInfo(link).isSymLink());
        QFile target(path);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("via link\n"));
        QCOMPARE(entries(dir.path()), (QStringList{"link.txt", "out.txt"}));
    }

    // The writer's steps on a full disk: the temporary file takes nothing,
    // is removed, and the good file stays.
    void wholeFileOnAFullDisk() {
        Mount mount;
        if (!mount.ok())
            QSKIP(qPrintable(mount.why()));
        const QString path = mount.filePath("out.txt");
        QString why;
        QVERIFY2(arrange(mount, Fault::FullDisk, path, true, &why), qPrintable(why));
        const QStringList before = entries(mount.path());
        serial::OutputFile out(path);
        QVERIFY2(out.open(), qPrintable(out.errorString()));
        QVERIFY(QFileInfo::exists(out.temporaryPath()));
        QVERIFY(!out.write(QByteArray(8192, 'n')));
        QCOMPARE(out.errorString(), systemReason(ENOSPC));
        QVERIFY(!out.commit());
        QCOMPARE(entries(mount.path()), before);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), kOld);
    }

    // Every whole-file output under every fault: false with the reason, the
    // old file or the special file exactly as it was, nothing left beside it,
    // and no hang.
    void saveFailsAndLeavesTheOldFile_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Fault>("fault");
        const std::pair<Kind, const char*> kinds[] = {
            {Kind::WholeFile, "writer"},     {Kind::CommSet, "comm.set"},
            {Kind::Preferences, "ini"},      {Kind::RecordJson, "record json"},
            {Kind::RecordPdf, "record pdf"}, {Kind::TrendCsv, "trend csv"}};
        for (const auto& [kind, name] : kinds)
            for (Fault f : kFaults)
                addRow(QLatin1String(name), f) << kind << f;
    }
    void saveFailsAndLeavesTheOldFile() {
        QFETCH(Kind, kind);
        QFETCH(Fault, fault);
        Mount mount(needsMount(fault));
        if (!mount.ok())
            QSKIP(qPrintable(mount.why()));
        const QString path = mount.filePath(fileNameOf(kind));
        QString why;
        if (!arrange(mount, fault, path, true, &why))
            QSKIP(qPrintable(why));
        const QString before = identity(path);
        const QStringList listed = entries(mount.path());

        QString error;
        QVERIFY(!save(kind, path, &error));
        QCOMPARE(identity(path), before);
        QCOMPARE(entries(mount.path()), listed);
        QVERIFY2(error.contains(reasonFor(fault)), qPrintable(error));
    }

    // The same saves succeed where nothing is wrong, and the ini keeps the
    // keys it had.
    void saveSucceedsOnASoundFolder_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("writer") << Kind::WholeFile;
        QTest::newRow("comm.set") << Kind::CommSet;
        QTest::newRow("ini") << Kind::Preferences;
        QTest::newRow("record json") << Kind::RecordJson;
        QTest::newRow("record pdf") << Kind::RecordPdf;
        QTest::newRow("trend csv") << Kind::TrendCsv;
    }
    void saveSucceedsOnASoundFolder() {
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileNameOf(kind));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[mqtt]\nprefix=hall\n");
        old.close();
        QString error;
        QVERIFY2(save(kind, path, &error), qPrintable(error));
        QCOMPARE(entries(dir.path()), QStringList{fileNameOf(kind)});
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray now = old.readAll();
        QVERIFY(now != "[mqtt]\nprefix=hall\n");
        if (kind == Kind::Preferences) {
            const QSettings s(path, QSettings::IniFormat);
            QCOMPARE(s.value("mqtt/prefix").toString(), QString("hall"));
            QCOMPARE(s.value("ui/language").toString(), QString("en"));
        }
        if (kind == Kind::RecordPdf)
            QVERIFY(now.startsWith("%PDF") && now.trimmed().endsWith("%%EOF"));
    }

    // The line-by-line outputs refuse a FIFO, a device and a read-only
    // folder at once, with the reason, and leave the special file in place.
    void lineOutputRefused_data() {
        QTest::addColumn<bool>("traffic"); // the traffic log, else the CSV recording
        QTest::addColumn<Fault>("fault");
        for (bool traffic : {false, true})
            for (Fault f : {Fault::Fifo, Fault::Device, Fault::ReadOnlyFolder})
                addRow(traffic ? "traffic log" : "csv", f) << traffic << f;
    }
    void lineOutputRefused() {
        QFETCH(bool, traffic);
        QFETCH(Fault, fault);
        Mount mount(needsMount(fault));
        if (!mount.ok())
            QSKIP(qPrintable(mount.why()));
        const QString path = mount.filePath("out.log");
        QString why;
        if (!arrange(mount, fault, path, true, &why))
            QSKIP(qPrintable(why));
        const QString before = identity(path);
        QElapsedTimer took;
        took.start();
        QString error;
        if (traffic) {
            commands::TrafficLogFile log;
            QVERIFY(!log.open(path));
            QVERIFY(log.hasFailed());
            error = log.errorString();
        } else {
            record::CsvWriter csv;
            QVERIFY(!csv.open(path));
            QVERIFY(csv.hasFailed());
            error = csv.errorString();
        }
        QVERIFY(took.elapsed() < 5000);
        QVERIFY2(error.contains(path) && error.contains(reasonFor(fault)), qPrintable(error));
        QCOMPARE(identity(path), before);
    }

    // On a full disk the line outputs stop with the reason and never leave
    // half a line: the last line in the file is whole.
    void lineOutputOnAFullDiskKeepsWholeLines_data() {
        QTest::addColumn<bool>("traffic");
        QTest::newRow("csv") << false;
        QTest::newRow("traffic log") << true;
    }
    void lineOutputOnAFullDiskKeepsWholeLines() {
        QFETCH(bool, traffic);
        Mount mount;
        if (!mount.ok())
            QSKIP(qPrintable(mount.why()));
        const QString path = mount.filePath("out.log");
        // The file's first page is part used: the lines fill it up to the
        // disk's last byte, and one of them is cut there by the system.
        QString why;
        QVERIFY2(arrange(mount, Fault::FullDisk, path, true, &why), qPrintable(why));
        QString error;
        int written = 0;
        if (traffic) {
            commands::TrafficLogFile log;
            QVERIFY2(log.open(path), qPrintable(log.errorString()));
            QSignalSpy failed(&log, &commands::TrafficLogFile::failed);
            while (log.isOpen() && written < 10000) {
                log.write(someFrame());
                ++written;
            }
            QVERIFY(log.hasFailed());
            QCOMPARE(failed.size(), 1);
            error = log.errorString();
            QCOMPARE(failed[0][0].toString(), error);
        } else {
            record::CsvWriter csv;
            QVERIFY2(csv.open(path), qPrintable(csv.errorString()));
            while (csv.append(someReading()))
                ++written;
            QVERIFY(csv.hasFailed());
            QVERIFY(!csv.isOpen());
            error = csv.errorString();
        }
        QVERIFY(written > 1);
        QVERIFY2(error.contains(systemReason(ENOSPC)), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The file ends short of its last page: the system took part of a
        // line there, and that part was cut off again.
        QVERIFY2(content.size() % 4096 != 0, "no line met the end of the disk halfway");
        QVERIFY(content.endsWith('\n'));
        const QList<QByteArray> lines = content.split('\n');
        // Every line but the old file's own is a whole one of the same length.
        const qsizetype length = lines[lines.size() - 2].size();
        for (qsizetype i = traffic ? 2 : 1; i + 1 < lines.size(); ++i)
            QCOMPARE(lines[i].size(), length);
    }

    // The command line on every output it opens: exit 2 with the reason,
    // no hang on a FIFO, the special file or the old record in place, and
    // for a record that cannot be written, not one request on the line.
    void commandLineRefusesTheOutput_data() {
        QTest::addColumn<QString>("output"); // record, --csv, --traffic-log
        QTest::addColumn<Fault>("fault");
        for (const char* output : {"record", "--csv", "--traffic-log"})
            for (Fault f : kFaults) {
                // A traffic log on a full disk opens; the failed write is reported later.
                if (QLatin1String(output) != "--traffic-log" || f != Fault::FullDisk)
                    addRow(QLatin1String(output), f) << QString::fromLatin1(output) << f;
            }
    }
    void commandLineRefusesTheOutput() {
        QFETCH(QString, output);
        QFETCH(Fault, fault);
        QTemporaryDir programDir;
        SimProcess sim(programDir.path(), 1,
                       {"--values", "1234,25.3,45.6,3.2", "--address", "3", "--log"});
        QVERIFY(sim.isRunning());
        Mount mount(needsMount(fault));
        if (!mount.ok())
            QSKIP(qPrintable(mount.why()));
        const QString path = mount.filePath(output == u"record" ? "record.json" : "out.log");
        QString why;
        // A CSV recording empties its file by design: only the record has an old one.
        if (!arrange(mount, fault, path, output == u"record", &why))
            QSKIP(qPrintable(why));
        const QString before = identity(path);

        // The file's kind as the window names it, in Chinese; the system's
        // reason as this process words it, in the C locale's English.
        const bool kindOfFile = fault == Fault::Fifo || fault == Fault::Device;
        QStringList args{"--lang", kindOfFile ? "zh" : "en"};
        args << "--port" << programDir.filePath("ports/COM1") << "--addr"
             << "3";
        if (output == u"record")
            args << "record" << path;
        else if (output == u"--csv")
            args << "poll"
                 << "--count"
                 << "1"
                 << "--csv" << path;
        else
            args << "--traffic-log" << path << "read";
        const Run r = runCli(args);
        QVERIFY2(r.finished, "the command line hung on its output");
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(path) && r.err.contains(reasonFor(fault)), qPrintable(r.err));
        QVERIFY(!r.err.contains("record written"));
        if (output == u"record" || fault != Fault::FullDisk)
            QCOMPARE(identity(path), before);
        // A record whose file is refused sends nothing; on a full disk it
        // finds out only at the write, after its reads.
        if (output != u"--traffic-log" && fault != Fault::FullDisk) {
            QStringList requests;
            for (const QString& l : sim.log().split(u'\n', Qt::SkipEmptyParts))
                if (l.startsWith(u"RX "))
                    requests << l;
            QVERIFY2(requests.isEmpty(), qPrintable(requests.join(u'\n')));
        }
    }

    // The window's saves and outputs say why in a message box and never say
    // saved; the old file stays.
    void windowTellsWhy_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Fault>("fault");
        for (const char* action : {"traffic text", "preferences", "recording", "traffic log"})
            for (Fault f : kFaults) {
                const bool stream =
                    QLatin1String(action) == "recording" || QLatin1String(action) == "traffic log";
                // A stream on a full disk opens; its failed lines are tested above.
                if (!stream || f != Fault::FullDisk)
                    addRow(QLatin1String(action), f) << QString::fromLatin1(action) << f;
            }
    }
    void windowTellsWhy() {
        QFETCH(QString, action);
        QFETCH(Fault, fault);
        WindowFixture f;
        ui::Workbench& bench = *f.w->workbench();
        Mount mount(needsMount(fault));
        if (!mount.ok())
            QSKIP(qPrintable(mount.why()));
        const QString path =
            mount.filePath(action == u"preferences" ? "sensortool.ini" : "out.txt");
        QString why;
        if (!arrange(mount, fault, path, true, &why))
            QSKIP(qPrintable(why));
        const QString before = identity(path);
        bench.desk.askSaveFileName = [&](const QString&, const QString&, const QString&) {
            return path;
        };
        if (action == u"traffic text") {
            for (int i = 0; i < 200; ++i)
                bench.traffic.append(someFrame());
            QTRY_COMPARE(bench.traffic.rowCount(), 200);
            auto* monitor =
                new ui::TrafficWindow(bench.traffic, bench.monitor, bench.trafficLog, bench.desk);
            monitor->saveAsText();
            delete monitor;
        } else if (action == u"preferences") {
            ui::Desk desk(f.messages, mount.path(), *f.w);
            QVERIFY(!desk.savePreferences([](QSettings& s) { s.setValue("ui/language", "en"); }));
        } else if (action == u"recording") {
            QVERIFY(!bench.startRecording(path));
        } else {
            QVERIFY(!bench.startTrafficLog(path));
        }
        QTRY_COMPARE(f.messages.boxes.size(), 1);
        const QString text = f.messages.boxes[0].text;
        QVERIFY2(text.contains(reasonFor(fault)), qPrintable(text));
        QCOMPARE(identity(path), before);
    }
};

QTEST_MAIN(TestOutputs)
#include "tst_outputs.moc"
