// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV recording (writer, rotation, failures) and the reading store behind
// the trend chart (bound, decimation, gaps, time windows, export).
#include "record/csvwriter.h"
#include "record/readingstore.h"
#include "record/recorder.h"

#include <cmath>
#include <csignal>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a Qt Test suite that holds the CSV writer, the recorder and the in-memory store to exact
// bytes, exact points and exact error texts. Helper functions build readings with fixed times,
// which go either through the writer or recorder into a temporary folder or straight into a store.
// What comes back is checked with a separate CSV parser or, for decimation, with a slow scan of
// the same samples. The test functions build their own folders, writers and stores, so they share
// no state beyond the constants. The metatype declaration below lets a whole reading be a column
// of a data table.
Q_DECLARE_METATYPE(core::Reading)

using core::Reading;
using core::Verdict;
using record::ReadingStore;

namespace {

// A fixed offset of eight hours and a non-zero millisecond part make the written time the same on
// any machine: 2026-03-14T09:15:02.125+08:00.
const QDateTime kStart(QDate(2026, 3, 14), QTime(9, 15, 2, 125), QTimeZone(8 * 3600));

// Leaves the verdict at its default, which the expected rows show as "ok". The value texts and the
// registers are set independently, so a test can pair texts with registers that do not match them.
Reading okReading(const QDateTime& t, std::array<QString, core::kValueBoxes> values,
                  QList<std::uint16_t> registers, double rtt) {
    Reading r;
    r.time = t;
    r.address = 1;
    r.values = std::move(values);
    r.registers = std::move(registers);
    r.rttMs = rtt;
    return r;
}

// Sets no values, registers or round-trip time, so those cells are expected to be empty. A failure
// that does have a round-trip time is made from okReading by changing its verdict, as the crc row
// below does.
Reading failedReading(const QDateTime& t, Verdict v) {
    Reading r;
    r.time = t;
    r.address = 1;
    r.verdict = v;
    return r;
}

// A small RFC 4180 reader, independent of the writer: records of fields.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character. Both are consumed
            // here, or the second would be taken for the closing quote: "say ""hi""" reads back as
            // say "hi".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Text after the last CRLF still counts as a record, so a row cut short at the end of a file
    // raises the record count and the size checks notice it.
    if (!field.isEmpty() || !fields.isEmpty())
        records << (fields << field);
    return records;
}

// A file that cannot be opened gives the same empty result as an empty file. Comparing with
// non-empty expected bytes therefore fails in both cases.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

const QStringList kHeader = {"time", "address", "illuminance", "temperature", "humidity",
                             "wind", "verdict", "rtt_ms",      "registers"};

// Keeps a file-size limit for the lifetime of the object (writes past it fail with EFBIG).
class FileSizeLimit {
public:
    // The limit holds for the whole process, not for one file, so an object of this class should
    // live in as small a scope as possible.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. Ignoring it makes the write call return an error
        // instead, which is what the writer has to handle.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the saved limits keeps the hard limit as it was. Only the soft limit is
        // lowered, and an ordinary user may raise that again, so the destructor needs no
        // privileges.
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before the old signal handler comes back, so no moment is left in which a
    // large write could raise the signal with its default action.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

// Gives each channel the same value, so a test may query whichever channel it likes and expect one
// answer. same(NAN) stands for a failed poll.
std::array<double, ReadingStore::kChannels> same(double v) {
    std::array<double, ReadingStore::kChannels> values;
    values.fill(v);
    return values;
}

} // namespace

// Qt Test calls the private slots in turn. A slot whose name ends in _data fills the table for the
// slot of the same name without the ending, which then runs once per row, so the two must be
// renamed together.
class TestRecord : public QObject {
    Q_OBJECT
private slots:
    void header() { QCOMPARE(QString::fromUtf8(record::csvHeader()), kHeader.join(u',') + "\r\n"); }

    void rows_data() {
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<QByteArray>("row");
        // Pins the rounding of the round-trip time to one decimal, 23.44 to 23.4, and the raw
        // registers as a list separated by blanks in the last cell.
        QTest::addRow("ok") << okReading(kStart, {"1234", "25.3", "45.6", "3.2"},
                                         {1234, 2530, 4560, 320}, 23.44)
                            << QByteArray("2026-03-14T09:15:02.125+08:00,1,1234,25.3,45.6,3.2,ok,"
                                          "23.4,1234 2530 4560 320\r\n");
        // 65486 is -50 as a signed 16-bit number, which matches the text -0.50. The register cell
        // still shows the unsigned number. 9.96 rounds up to 10.0 and keeps its decimal.
        QTest::addRow("negative, no value for humidity and wind")
            << okReading(kStart, {"0", "-0.50", "", ""}, {0, 65486, 65535}, 9.96)
            << QByteArray("2026-03-14T09:15:02.125+08:00,1,0,-0.50,,,ok,10.0,0 65486 65535\r\n");
        QTest::addRow("timeout: no values, no rtt")
            << failedReading(kStart, Verdict::Timeout)
            << QByteArray("2026-03-14T09:15:02.125+08:00,1,,,,,timeout,,\r\n");
        // The same instant moved to offset zero: 09:15 less eight hours is 01:15. The expected
        // text ends in +00:00, not in Z.
        Reading crc = okReading(kStart.toOffsetFromUtc(0), {"1", "2", "3", "4"}, {}, 12);
        crc.verdict = Verdict::Crc;
        QTest::addRow("crc: values dropped, rtt kept, UTC offset written")
            << crc << QByteArray("2026-03-14T01:15:02.125+00:00,1,,,,,crc,12.0,\r\n");
        // Three cells need quotes for three different reasons: a comma, a quote and a line feed.
        // The plain x beside them must stay unquoted.
        QTest::addRow("quoting") << okReading(kStart, {"1,5", "say \"hi\"", "a\nb", "x"}, {}, 1)
                                 << QByteArray("2026-03-14T09:15:02.125+08:00,1,\"1,5\",\"say "
                                               "\"\"hi\"\"\",\"a\nb\",x,ok,1.0,\r\n");
    }
    void rows() {
        QFETCH(Reading, reading);
        QFETCH(QByteArray, row);
        QCOMPARE(record::csvRow(reading), row);
    }

    // A reply's registers as the monitor turns them into a reading: a channel
    // from temperature on holding FFFF is an empty CSV cell and no point of the
    // trend, where its line breaks; the other channels keep their values.
    void errorReadingsLeaveGaps_data() {
        QTest::addColumn<QList<std::uint16_t>>("registers");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("temperature and wind")
            << QList<std::uint16_t>{812, 0xFFFF, 5000, 0xFFFF} << QStringList{"812", "", "50", ""};
        QTest::newRow("all but illuminance")
            << QList<std::uint16_t>{0, 0xFFFF, 0xFFFF, 0xFFFF} << QStringList{"0", "", "", ""};
        QTest::newRow("65535 on illuminance is a value")
            << QList<std::uint16_t>{0xFFFF, 2530, 4560, 320}
            << QStringList{"65535", "25.3", "45.6", "3.2"};
        // Below zero as two's complement, one short of the error reading.
        QTest::newRow("FFFE is -0.02") << QList<std::uint16_t>{1, 0xFFFE, 1, 0xFFFE}
                                       << QStringList{"1", "-0.02", "0.01", "-0.02"};
    }
    void errorReadingsLeaveGaps() {
        QFETCH(QList<std::uint16_t>, registers);
        QFETCH(QStringList, cells);
        // Starts with no texts and no registers, since setRegisters fills in both. The verdict
        // stays ok even when some channels have no value, as the expected row shows.
        Reading r = okReading(kStart, {}, {}, 5);
        core::setRegisters(r, registers);
        QStringList registerText;
        for (std::uint16_t v : registers)
            registerText << QString::number(v);
        QCOMPARE(record::csvRow(r),
                 QStringLiteral("2026-03-14T09:15:02.125+08:00,1,%1,ok,5.0,%2\r\n")
                     .arg(cells.join(u','), registerText.join(u' '))
                     .toUtf8());

        // Between two good readings of every channel.
        ReadingStore trend(4);
        // The neighbours lie one second either side, so the window is 2001 ms with both ends
        // counted. Three columns of 667 ms then hold one reading each, and the reading under test
        // is the middle point.
        Reading before = okReading(kStart.addSecs(-1), {"1", "1", "1", "1"}, {}, 1);
        Reading after = okReading(kStart.addSecs(1), {"1", "1", "1", "1"}, {}, 1);
        trend.append(before);
        trend.append(r);
        trend.append(after);
        const qint64 from = before.time.toMSecsSinceEpoch();
        const qint64 to = after.time.toMSecsSinceEpoch();
        for (int ch = 0; ch < core::kValueBoxes; ++ch) {
            const QList<QPointF> pts = trend.series(ch, from, to, 3);
            // The CSV cell decides what the trend must show, which ties the two outputs together:
            // an empty cell has to be a NaN point and a filled one has to be the same number.
            const bool gap = cells[ch].isEmpty();
            QCOMPARE(pts.size(), 3);
            QCOMPARE(std::isnan(pts[1].y()), gap);
            if (!gap)
                QCOMPARE(pts[1].y(), cells[ch].toDouble());
        }
    }

    // Quotes are expected for a comma, a quote, a CR or an LF. Leading and trailing blanks need
    // none and must not be trimmed.
    void fields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addRow("plain") << "25.3"
                               << "25.3";
        QTest::addRow("empty") << ""
                               << "";
        QTest::addRow("comma") << "a,b"
                               << "\"a,b\"";
        QTest::addRow("quote") << "a\"b"
                               << "\"a\"\"b\"";
        QTest::addRow("CR") << "a\rb"
                            << "\"a\rb\"";
        QTest::addRow("LF") << "a\nb"
                            << "\"a\nb\"";
        QTest::addRow("blanks kept as they are") << " a b "
                                                 << " a b ";
    }
    void fields() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(record::csvField(text), field);
    }

    // Single-digit months, days, hours, minutes and seconds are padded with zeros, so names sort
    // by time. Both folder paths are made absolute before comparing, so differences in spelling do
    // not count.
    void defaultFileName() {
        const QString path =
            record::defaultRecordingPath(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("sensortool-20260102-030405.csv"));
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .absolutePath());
    }

    void recordAndReadBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        QList<Reading> readings;
        for (int i = 0; i < 30; ++i) {
            const QDateTime t = kStart.addMSecs(50 * i);
            // One reading in seven fails, and odd and even positions give different failures: i =
            // 3 is a timeout and i = 24 a crc error. Both kinds thus stand between good rows.
            if (i % 7 == 3) {
                readings << failedReading(t, i % 2 ? Verdict::Timeout : Verdict::Crc);
            } else {
                const auto v = std::uint16_t(1000 + i);
                readings << okReading(t,
                                      {QString::number(v), QString::number(i) + ".5",
                                       i == 10 ? QStringLiteral("4,5") : QStringLiteral("45.6"),
                                       "3.2"},
                                      {v, 2500, 4560, 320}, 20 + i * 0.25);
            }
        }
        record::CsvWriter writer;
        QVERIFY2(writer.open(path), qPrintable(writer.errorString()));
        for (const Reading& r : readings)
            QVERIFY(writer.append(r));
        // The count covers readings, not the header line, which is why the parsed file has one
        // record more.
        QCOMPARE(writer.rows(), readings.size());
        QCOMPARE(writer.fileName(), path);

        // Read while the writer still holds the file: nothing is left in a buffer.
        const QList<QStringList> records = parseCsv(QString::fromUtf8(fileBytes(path)));
        QCOMPARE(records.size(), readings.size() + 1);
        QCOMPARE(records[0], kHeader);
        for (int i = 0; i < readings.size(); ++i) {
            const Reading& r = readings[i];
            const QStringList& rec = records[i + 1];
            QCOMPARE(rec.size(), kHeader.size());
            // Two date-times are equal when they name the same instant, so this checks the
            // milliseconds and the offset together.
            QCOMPARE(QDateTime::fromString(rec[0], Qt::ISODateWithMs), r.time);
            QCOMPARE(rec[1], "1");
            for (int ch = 0; ch < 4; ++ch)
                QCOMPARE(rec[2 + ch], r.ok() ? r.values[std::size_t(ch)] : QString());
            QCOMPARE(rec[6], core::verdictWord(r.verdict));
            QCOMPARE(rec[7].isEmpty(), !r.rttMs.has_value());
            // The cell holds one decimal, so the expected number is rounded the same way. i = 1
            // gives 20.25, exactly halfway, which rounds away from zero to 20.3.
            if (r.rttMs)
                QCOMPARE(rec[7].toDouble(), std::round(*r.rttMs * 10) / 10);
            QStringList regs;
            for (auto v : r.registers)
                regs << QString::number(v);
            QCOMPARE(rec[8], regs.join(u' '));
        }
    }

    // An @ in a path stands for the temporary folder, which does not exist until the test body
    // runs and puts its path in. The reason is a part of the expected error message.
    void unwritableTargets_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // clang-format off
        QTest::addRow("device /dev/full") << "/dev/full" << "设备";
        QTest::addRow("missing folder") << "@/missing/run.csv" << "No such file or directory";
        QTest::addRow("a folder") << "@" << "文件夹";
        QTest::addRow("read-only /proc") << "/proc/sensortool-run.csv" << "";
        QTest::addRow("read-only folder") << "@/ro/run.csv" << "Permission denied";
        // clang-format on
    }
    void unwritableTargets() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("ro"));
        const auto readAndEnter = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadOther | QFileDevice::ExeOther;
        // The outer folder keeps write access for its owner and gives others read and entry,
        // because the refusal may be tried below under another user id.
        QVERIFY(QFile::setPermissions(dir.path(), readAndEnter | QFileDevice::WriteOwner));
        // Without the write bit no new file can be made in this folder, even by its owner. Root is
        // not bound by the mode bits, which is why it is handled separately below.
        QVERIFY(QFile::setPermissions(dir.filePath("ro"), readAndEnter));
        path.replace(u'@', dir.path());

        if (geteuid() == 0 && path.endsWith("/ro/run.csv")) {
            // Root writes into any folder: try it as an ordinary user in a child.
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                // The group has to change first: once the user id is dropped, the process may no
                // longer change its group. Exit code 2 tells a failed switch from a wrong result
                // of the writer, which is 1.
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(2);
                record::CsvWriter writer;
                const bool refused = !writer.open(path) && writer.errorString().contains(reason);
                // _exit skips destructors and exit handlers. A normal return would let the child
                // remove the temporary folder and carry on with the test run beside its parent.
                _exit(refused ? 0 : 1);
            }
            int status = 0;
            // Waits for the child before the folder goes away with this function, and leaves no
            // zombie process behind.
            QCOMPARE(waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
            QVERIFY(!QFileInfo::exists(path));
            // The checks below run in this process, still as root, where opening the file would
            // succeed, so this case ends here.
            return;
        }

        record::CsvWriter writer;
        QVERIFY(!writer.open(path));
        QVERIFY(!writer.isOpen());
        QVERIFY2(writer.errorString().contains(path), qPrintable(writer.errorString()));
        QVERIFY2(writer.errorString().contains(reason, Qt::CaseInsensitive),
                 qPrintable(writer.errorString()));
        // A failed open must leave the writer closed: a later append is refused and not counted,
        // rather than written somewhere else.
        QVERIFY(!writer.append(okReading(kStart, {"1", "2", "3", "4"}, {1, 2, 3, 4}, 1)));
        QCOMPARE(writer.rows(), 0);

        // The recorder has to pass the writer's refusal on in two ways, by the return value and by
        // exactly one signal that names the path.
        record::Recorder recorder;
        QSignalSpy failed(&recorder, &record::Recorder::failed);
        QVERIFY(!recorder.start(path));
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed[0][0].toString().contains(path));
        QVERIFY(!recorder.isRecording());
    }

    void fullDiskWhileRecording() {
        // The file system runs out after two rows: the recording stops with the
        // reason, the two rows stay whole, the third leaves no torn line behind.
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        const Reading r = okReading(kStart, {"1234", "25.3", "45.6", "3.2"}, {1, 2, 3, 4}, 2);
        const QByteArray expected = record::csvHeader() + record::csvRow(r) + record::csvRow(r);

        record::Recorder recorder;
        QSignalSpy failed(&recorder, &record::Recorder::failed);
        QSignalSpy rows(&recorder, &record::Recorder::rowsChanged);
        QSignalSpy recording(&recorder, &record::Recorder::recordingChanged);
        {
            // Room for the header, two rows and ten bytes more. The third row can thus be written
            // in part, and those few bytes must be gone from the file afterwards.
            FileSizeLimit limit(rlim_t(expected.size() + 10));
            QVERIFY(recorder.start(path));
            recorder.onReading(r);
            recorder.onReading(r);
            QVERIFY(failed.isEmpty());
            recorder.onReading(r);
        }
        // Checked after the limit is lifted, so that it cannot interfere with the test's own
        // output. The message holds the system's text for EFBIG.
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed[0][0].toString().contains("File too large"),
                 qPrintable(failed[0][0].toString()));
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recording.last()[0].toBool(), false);
        QCOMPARE(rows.last()[0].toInt(), 2);
        QCOMPARE(recorder.rows(), 2);
        QCOMPARE(fileBytes(path), expected);

        recorder.onReading(r); // stopped: ignored
        QCOMPARE(failed.size(), 1);
        QCOMPARE(fileBytes(path), expected);
    }

    void rotationBySize() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        // Left by an earlier run: rotation passes it by and leaves it alone.
        {
            QFile old(dir.filePath("run-2.csv"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        const Reading r = okReading(kStart, {"1234", "25.3", "45.6", "3.2"}, {1, 2, 3, 4}, 2);
        const qint64 rowBytes = record::csvRow(r).size();
        // Exactly the header and three rows, so a file may reach the limit but not pass it. Eight
        // rows then split into 3, 3 and 2.
        const qint64 maxBytes = record::csvHeader().size() + 3 * rowBytes;

        record::Recorder recorder;
        recorder.setRotation(record::Rotation::BySize, maxBytes);
        QSignalSpy files(&recorder, &record::Recorder::fileChanged);
        QVERIFY(recorder.start(path));
        for (int i = 0; i < 8; ++i)
            recorder.onReading(r);
        // The row count runs on across files. fileChanged comes three times, once for the start
        // and once for each of the two rotations.
        QCOMPARE(recorder.rows(), 8);
        QCOMPARE(files.size(), 3);
        QCOMPARE(files[1][0].toString(), dir.filePath("run-1.csv"));
        QCOMPARE(files[2][0].toString(), dir.filePath("run-3.csv"));
        QCOMPARE(recorder.fileName(), dir.filePath("run-3.csv"));
        QCOMPARE(fileBytes(dir.filePath("run-2.csv")), QByteArray("old"));
        // run-2.csv is missing from this list because the name was taken. Each new file starts
        // with its own header, hence one record more than its rows.
        const QList<std::pair<QString, int>> expected = {
            {"run.csv", 3}, {"run-1.csv", 3}, {"run-3.csv", 2}};
        for (const auto& [name, rowCount] : expected) {
            const QByteArray bytes = fileBytes(dir.filePath(name));
            QVERIFY2(bytes.size() <= maxBytes, qPrintable(name));
            QVERIFY(bytes.startsWith(record::csvHeader()));
            QCOMPARE(parseCsv(QString::fromUtf8(bytes)).size(), rowCount + 1);
        }
    }

    void rotationByDay() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.csv");
        // A local time, since no zone is given. The rotation has to follow the time of the
        // readings, not the clock of the machine, or this fixed date would not give a fixed file
        // name.
        const QDateTime lateEvening(QDate(2026, 3, 14), QTime(23, 59, 59));
        record::CsvWriter writer;
        writer.setRotation(record::Rotation::ByDay);
        QVERIFY(writer.open(path));
        for (int i = 0; i < 4; ++i) // 23:59:59.0 … 00:00:00.5
            QVERIFY(writer.append(
                okReading(lateEvening.addMSecs(500 * i), {"1", "2", "3", "4"}, {1, 2, 3, 4}, 1)));
        // The four readings fall two on each side of midnight. The one at exactly 00:00:00.000
        // belongs to the new day, whose date goes into the file name.
        QCOMPARE(writer.fileName(), dir.filePath("run-20260315.csv"));
        QCOMPARE(writer.rows(), 4);
        const auto first = parseCsv(QString::fromUtf8(fileBytes(path)));
        const auto second = parseCsv(QString::fromUtf8(fileBytes(writer.fileName())));
        QCOMPARE(first.size(), 3);
        QCOMPARE(second.size(), 3);
        QCOMPARE(second[0], kHeader);
        // Only the start of the text is compared, because the offset after it depends on the time
        // zone of the machine.
        QVERIFY(second[1][0].startsWith("2026-03-15T00:00:00.000"));
    }

    // --- the reading store ---

    void storeReadsTheBoxTexts() {
        ReadingStore store(4);
        // The store parses the display texts itself: a leading blank is accepted, and an empty
        // text becomes NaN while the reading as a whole stays ok.
        store.append(okReading(kStart, {"1234", "-0.50", " 45.6", ""}, {}, 1));
        store.append(failedReading(kStart.addSecs(1), Verdict::Timeout));
        QCOMPARE(store.size(), 2);
        const auto s = store.sample(0);
        QCOMPARE(s.timeMs, kStart.toMSecsSinceEpoch());
        QVERIFY(s.ok);
        QCOMPARE(s.values[0], 1234.0);
        QCOMPARE(s.values[1], -0.5);
        QCOMPARE(s.values[2], 45.6);
        QVERIFY(std::isnan(s.values[3]));
        const auto f = store.sample(1);
        QVERIFY(!f.ok);
        for (double v : f.values)
            QVERIFY(std::isnan(v));
    }

    void storeDropsTheOldestPastItsBound() {
        ReadingStore store;
        // 86400 is one day at one reading per second, the least the default store has to hold.
        QVERIFY(store.capacity() >= 86400);
        // Taken while the store is empty and compared again when it is full, so the memory must be
        // reserved up front and must not grow with the readings.
        const qsizetype bytes = store.byteSize();
        QVERIFY2(bytes < 30 * 1024 * 1024, qPrintable(QString::number(bytes)));
        const qint64 extra = 1000;
        // The value equals the index and the time is the index in seconds. After 1000 readings too
        // many, the oldest one left must have the value 1000 and the time 1000000 ms.
        for (qint64 i = 0; i < store.capacity() + extra; ++i)
            store.append(i * 1000, same(double(i)), true);
        QCOMPARE(store.size(), store.capacity());
        QCOMPARE(store.byteSize(), bytes);
        QCOMPARE(store.firstTime(), extra * 1000);
        QCOMPARE(store.sample(0).values[2], double(extra));
        QCOMPARE(store.lastTime(), (store.capacity() + extra - 1) * 1000);
        // The dropped readings are gone from the extremes too.
        const auto e = store.extent(0, 0, store.lastTime());
        QVERIFY(e);
        QCOMPARE(e->first, double(extra));
        QCOMPARE(e->second, double(store.capacity() + extra - 1));
    }

    void decimationMatchesAScan() {
        // Random values in a small ring that has wrapped several times, random
        // windows and widths: every column's extremes, in time order, as a
        // plain scan finds them.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> value(-50, 50);
        ReadingStore store(8);
        qint64 t = 0;
        for (int i = 0; i < 1000; ++i) {
            // Steps of 1 to 3 ms keep the times strictly rising but uneven, so the number of
            // readings in a column varies.
            t += 1 + int(rng() % 3);
            const bool gap = rng() % 17 == 0;
            store.append(
                t,
                gap ? same(NAN)
                    : std::array<double, ReadingStore::kChannels>{value(rng), value(rng), 0.0, 1.0},
                !gap);
        }
        for (int round = 0; round < 200; ++round) {
            const int ch = int(rng() % 4);
            // The window may begin up to 5 ms before the first reading and may run past the last,
            // so columns without any reading are covered too.
            const qint64 from = store.firstTime() - 5 + qint64(rng() % 400);
            const qint64 to = from + qint64(rng() % 600);
            const int columns = 1 + int(rng() % 300);
            const QList<QPointF> got = store.series(ch, from, to, columns);

            QList<QPointF> want;
            // Both ends belong to the window, hence the one added: 100 to 199 in 4 columns gives
            // 25 ms each. With more columns than milliseconds the width drops below 1 and some
            // columns stay empty.
            const double width = double(to - from + 1) / columns;
            for (int c = 0; c < columns; ++c) {
                const double lo = double(from) + c * width;
                const double hi = double(from) + (c + 1) * width;
                int minI = -1;
                int maxI = -1;
                bool gap = false;
                qint64 lastT = 0;
                for (int i = 0; i < store.size(); ++i) {
                    const auto s = store.sample(i);
                    // A column takes its lower edge but not its upper one, so a reading on an edge
                    // counts once. The last test keeps out a reading past the window should the
                    // final edge round upwards.
                    if (s.timeMs < lo || s.timeMs >= hi || s.timeMs > to)
                        continue;
                    lastT = s.timeMs;
                    const double v = s.values[std::size_t(ch)];
                    if (std::isnan(v)) {
                        gap = true;
                        continue;
                    }
                    // The strict comparison keeps the first of equal values. In a constant channel
                    // the lowest and highest are then the same reading, and the column gives one
                    // point instead of two.
                    if (minI < 0 || v < store.sample(minI).values[std::size_t(ch)])
                        minI = i;
                    if (maxI < 0 || v > store.sample(maxI).values[std::size_t(ch)])
                        maxI = i;
                }
                if (minI >= 0) {
                    auto point = [&](int i) {
                        return QPointF(double(store.sample(i).timeMs),
                                       store.sample(i).values[std::size_t(ch)]);
                    };
                    // Indexes follow time, so the smaller index is the earlier point, whether it
                    // is the minimum or the maximum.
                    want << point(std::min(minI, maxI));
                    if (minI != maxI)
                        want << point(std::max(minI, maxI));
                }
                // The break comes after the column's values, at the time of its last reading. If
                // the previous point is already a break none is added, so failures spanning
                // several columns give one NaN.
                if (gap && (want.isEmpty() || !std::isnan(want.last().y())))
                    want << QPointF(double(lastT), NAN);
            }
            QCOMPARE(got.size(), want.size());
            for (int i = 0; i < got.size(); ++i) {
                QCOMPARE(got[i].x(), want[i].x());
                QCOMPARE(std::isnan(got[i].y()), std::isnan(want[i].y()));
                if (!std::isnan(want[i].y()))
                    QCOMPARE(got[i].y(), want[i].y());
            }
        }
    }

    void spikeIsNeverDropped_data() {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<double>("spike");
        const qint64 day = 86400;
        // The positions are the places where an index could slip: both ends of the day, the
        // middle, the numbers around 65536, and 86 and 87, which lie on either side of the first
        // column edge at about 86.4 seconds.
        for (qint64 at : {qint64(0), qint64(1), qint64(86), qint64(87), day / 2, day / 2 + 1,
                          qint64(65535), qint64(65536), day - 2, day - 1}) {
            QTest::addRow("up at %lld", at) << at << 1000.0;
            QTest::addRow("down at %lld", at) << at << -1000.0;
        }
    }
    void spikeIsNeverDropped() {
        // 24 h at one reading per second on 1000 columns: ~86 readings a column.
        QFETCH(qint64, at);
        QFETCH(double, spike);
        ReadingStore store;
        const qint64 t0 = 1'700'000'000'000;
        for (qint64 i = 0; i < 86400; ++i) {
            const double base = 20 + std::sin(double(i) / 500);
            store.append(t0 + i * 1000, same(i == at ? spike : base), true);
        }
        const QList<QPointF> pts = store.series(1, t0, store.lastTime(), 1000);
        // Without gaps a column gives two points at most, its lowest and its highest, so 1000
        // columns allow 2000.
        QVERIFY(pts.size() <= 2000);
        // The exact comparison is intended: a point must be a stored reading, not an average, so
        // the spike has to come back unchanged and at its own time.
        const auto hit =
            std::find_if(pts.begin(), pts.end(), [&](const QPointF& p) { return p.y() == spike; });
        QVERIFY(hit != pts.end());
        QCOMPARE(hit->x(), double(t0 + at * 1000));
        // Time order holds across the whole series.
        for (qsizetype i = 1; i < pts.size(); ++i)
            QVERIFY(pts[i - 1].x() <= pts[i].x());
    }

    void failedReadingsBreakTheSeries() {
        ReadingStore store(6);
        // ok ok fail fail ok, then one with only channel 3 missing
        store.append(0, same(1), true);
        store.append(1000, same(2), true);
        store.append(2000, same(NAN), false);
        store.append(3000, same(NAN), false);
        store.append(4000, same(5), true);
        // The reading as a whole is ok, but channel 3 has no value. Its line must break here while
        // the other channels run on.
        store.append(5000, {6, 6, 6, NAN}, true);
        store.append(6000, same(7), true);

        // Seven columns of 1000 ms hold one reading each, so the points can be named by index: 1,
        // 2, a break, 5, 6, 7.
        const QList<QPointF> pts = store.series(0, 0, 6999, 7);
        QCOMPARE(pts.size(), 6); // the two failed polls make one break
        QCOMPARE(pts[1], QPointF(1000, 2));
        QVERIFY(std::isnan(pts[2].y()));
        QCOMPARE(pts[3], QPointF(4000, 5));
        QCOMPARE(pts[5], QPointF(6000, 7));

        // Six points again, but with two breaks: the failed polls at 2000 and the single missing
        // value at 5000.
        const QList<QPointF> wind = store.series(3, 0, 6999, 7);
        QCOMPARE(wind.size(), 6);
        QVERIFY(std::isnan(wind[2].y()));
        QCOMPARE(wind[3], QPointF(4000, 5));
        QVERIFY(std::isnan(wind[4].y()));
        QCOMPARE(wind[5], QPointF(6000, 7));

        // Coarser than the readings: the column holding the failures still breaks.
        const QList<QPointF> coarse = store.series(0, 0, 6999, 2);
        QVERIFY(std::any_of(coarse.begin(), coarse.end(),
                            [](const QPointF& p) { return std::isnan(p.y()); }));
        // A column can give three points: lowest, highest and a break. Here the first column of
        // 3500 ms does so with 1, 2 and NaN.
        QVERIFY(coarse.size() <= 3 * 2);

        // Nothing but failures: no value, no extent.
        ReadingStore dead(4);
        dead.append(0, same(NAN), false);
        QVERIFY(!dead.extent(0, 0, 10));
    }

    // The column end is the index one past the last reading in the window. For 100001 to 199999
    // the readings 11 to 19 lie inside, so first is 11 and end is 20.
    void timeWindowSelection_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<qsizetype>("first");
        QTest::addColumn<qsizetype>("end");
        // readings i = 0..99 at 10 s, value i
        QTest::addRow("all") << qint64(0) << qint64(990'000) << 0.0 << 99.0 << qsizetype(0)
                             << qsizetype(100);
        QTest::addRow("inner, inclusive ends")
            << qint64(100'000) << qint64(200'000) << 10.0 << 20.0 << qsizetype(10) << qsizetype(21);
        QTest::addRow("between readings")
            << qint64(100'001) << qint64(199'999) << 11.0 << 19.0 << qsizetype(11) << qsizetype(20);
        QTest::addRow("past the end") << qint64(985'000) << qint64(2'000'000) << 99.0 << 99.0
                                      << qsizetype(99) << qsizetype(100);
        QTest::addRow("before the start")
            << qint64(-50'000) << qint64(5'000) << 0.0 << 0.0 << qsizetype(0) << qsizetype(1);
    }
    void timeWindowSelection() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(qsizetype, first);
        QFETCH(qsizetype, end);
        // All 100 readings stay in this store, so the constructor's argument is not the number of
        // readings it holds.
        ReadingStore store(7);
        for (int i = 0; i < 100; ++i)
            store.append(qint64(i) * 10'000, same(i), true);
        QCOMPARE(store.lowerBound(from), first);
        // Asking for the first reading at or after to + 1 gives the exclusive end, since times are
        // whole milliseconds and to itself still belongs to the window.
        QCOMPARE(store.lowerBound(to + 1), end);
        const auto e = store.extent(2, from, to);
        QVERIFY(e);
        QCOMPARE(e->first, low);
        QCOMPARE(e->second, high);
        const QList<QPointF> pts = store.series(2, from, to, 1000);
        QCOMPARE(pts.size(), end - first); // finer than the readings: each one as it is
        QCOMPARE(pts.first().y(), low);
        QCOMPARE(pts.last().y(), high);

        // The last reading is at 990000, so this window holds nothing. That gives an empty series
        // and no extent, not an extent of zero.
        QVERIFY(store.series(2, 1'000'000, 2'000'000, 100).isEmpty());
        QVERIFY(!store.extent(2, 1'000'000, 2'000'000));
    }

    void nearestReading() {
        ReadingStore store(4);
        store.append(1000, same(1), true);
        store.append(2000, same(2), true);
        // A time outside the stored range gives the first or the last reading. In between the
        // closer one wins: 1499 goes to 1000 and 1501 to 2000. An empty store gives no index.
        QCOMPARE(*store.nearest(0), qsizetype(0));
        QCOMPARE(*store.nearest(1499), qsizetype(0));
        QCOMPARE(*store.nearest(1501), qsizetype(1));
        QCOMPARE(*store.nearest(9000), qsizetype(1));
        QVERIFY(!ReadingStore(2).nearest(0));
    }

    void clockSetBack() {
        ReadingStore store(4);
        store.append(5000, same(1), true);
        store.append(3000, same(2), true); // earlier: held at the last time
        store.append(6000, same(3), true);
        // Lifting the early time to 5000 keeps the times in order, so an index from lowerBound
        // still parts earlier readings from later ones. Both readings at 5000 lie before 5001,
        // hence 2.
        QCOMPARE(store.sample(1).timeMs, qint64(5000));
        QCOMPARE(store.lowerBound(5001), qsizetype(2));
    }

    void exportShownRange() {
        ReadingStore store(5);
        const qint64 t0 = kStart.toMSecsSinceEpoch();
        store.append(t0, {1, 2.5, -0.5, 3}, true);
        store.append(t0 + 1000, same(NAN), false);
        store.append(t0 + 2000, {4, 25.3, 45.6, 0.1}, true);
        store.append(t0 + 3000, same(9), true);
        QTemporaryDir dir;
        QString error;
        // The end of the range is included, so the reading at 2000 ms is exported and the one at
        // 3000 ms is not: a header and three rows.
        QVERIFY(record::exportRange(store, t0, t0 + 2000, dir.filePath("x.csv"), &error));
        const auto recs = parseCsv(QString::fromUtf8(fileBytes(dir.filePath("x.csv"))));
        QCOMPARE(recs.size(), 4);
        QCOMPARE(recs[0], QStringList({"time", "illuminance", "temperature", "humidity", "wind"}));
        QCOMPARE(QDateTime::fromString(recs[1][0], Qt::ISODateWithMs).toMSecsSinceEpoch(), t0);
        QCOMPARE(recs[1].mid(1), QStringList({"1", "2.5", "-0.5", "3"}));
        // A failed poll keeps its row and its time with four empty cells, so the gap can be seen
        // in the exported file.
        QCOMPARE(recs[2].mid(1), QStringList({"", "", "", ""}));
        QCOMPARE(recs[3].mid(1), QStringList({"4", "25.3", "45.6", "0.1"}));

        // The folder does not exist, and the export is expected to report that with the full path
        // rather than create it.
        QVERIFY(!record::exportRange(store, t0, t0, dir.filePath("no/x.csv"), &error));
        QVERIFY2(error.contains(dir.filePath("no/x.csv")), qPrintable(error));
    }
};

// Starts the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"
