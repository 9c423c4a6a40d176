// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning journal: every kind of line read back as written, a torn
// or hostile line skipped and counted beside good ones, a device's history
// through its address changes, and the file refused when it is no regular
// file.
#include "commands/journalfile.h"
#include "core/journal.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using core::JournalEntry;
using core::JournalKind;

namespace {

// One fixed time for each entry. hostileLine_data replaces the text 2027-01-04 in a line built
// from it, so a new date here needs the same change there, or that row would hold a good line.
const QDateTime kTime = QDateTime::fromString("2027-01-04T10:00:00.000", Qt::ISODateWithMs);

// The entry is filed under the new address: change(7, 20, true) has address 20 and from 7. The
// history tests depend on this direction.
JournalEntry change(int from, int to, bool verified, const QString& port = "COM1") {
    JournalEntry e;
    e.kind = JournalKind::AddressChange;
    e.time = kTime;
    e.program = "sensortool-cli";
    e.port = port;
    e.address = to;
    e.from = from;
    e.verified = verified;
    return e;
}

// A back of std::nullopt means that no value was read back, which is not the same as having read
// back 0.
JournalEntry write(int address, int parameter, std::uint16_t value,
                   std::optional<std::uint16_t> back) {
    JournalEntry e;
    e.kind = JournalKind::ParameterWrite;
    e.time = kTime;
    e.program = "sensortool";
    e.port = "COM1";
    e.address = address;
    e.parameter = parameter;
    e.written = value;
    e.readBack = back;
    return e;
}

JournalEntry record(int address, const QString& port = "COM1") {
    JournalEntry e;
    e.kind = JournalKind::Record;
    e.time = kTime;
    e.program = "sensortool";
    e.port = port;
    e.address = address;
    e.file = "/home/a/sensor.json";
    return e;
}

// Reduces entries to their addresses in order, so one comparison checks both which entries were
// chosen and their sequence.
QList<int> addresses(const QList<JournalEntry>& entries) {
    QList<int> a;
    for (const JournalEntry& e : entries)
        a << e.address;
    return a;
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void roundTrip();
    void hostileLine_data();
    void hostileLine();
    void history();
    void fileAppendsAndRefuses();
};

void TestJournal::roundTrip() {
    // All three kinds, and a write both with and without a read-back. Fields that a kind leaves
    // unset are compared too, so they must come back with their default values.
    const QList<JournalEntry> written = {change(7, 20, true), write(20, 2, 10, 10),
                                         write(20, 0, 100, std::nullopt), record(20)};
    QByteArray content;
    for (const JournalEntry& e : written)
        content += core::journalLine(e);
    // Each entry has to give exactly one line end, here four for four entries, since a break
    // inside an entry would split it into two bad lines.
    QCOMPARE(content.count('\n'), written.size());
    const core::Journal j = core::parseJournal(content);
    QCOMPARE(j.skipped, 0);
    // Must come before the loop: a failed QCOMPARE returns from the test, so the index can't run
    // past a shorter list.
    QCOMPARE(j.entries.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        const JournalEntry& a = j.entries[i];
        const JournalEntry& b = written[i];
        QCOMPARE(a.kind, b.kind);
        QCOMPARE(a.time, b.time);
        QCOMPARE(a.program, b.program);
        QCOMPARE(a.port, b.port);
        QCOMPARE(a.address, b.address);
        QCOMPARE(a.from, b.from);
        QCOMPARE(a.verified, b.verified);
        QCOMPARE(a.parameter, b.parameter);
        QCOMPARE(a.written, b.written);
        QCOMPARE(a.readBack, b.readBack);
        QCOMPARE(a.file, b.file);
    }
}

void TestJournal::hostileLine_data() {
    QTest::addColumn<QByteArray>("line");
    // The line end is taken off because hostileLine adds its own. The rows below edit copies, as
    // replace() works in place, and they rely on the exact spelling of the line: if a search text
    // were not found, the line would stay good and the row would fail with 0 skipped.
    const QByteArray good = core::journalLine(change(7, 20, true)).trimmed();
    QTest::newRow("torn at the end") << good.left(good.size() / 2);
    QTest::newRow("not JSON") << QByteArray("hello");
    QTest::newRow("an array") << QByteArray("[1,2,3]");
    QTest::newRow("a bare number") << QByteArray("42");
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\x01", 5);
    QTest::newRow("unknown event") << QByteArray(good).replace("address_change", "format_disk");
    QTest::newRow("no time") << QByteArray(good).replace("\"time\"", "\"when\"");
    QTest::newRow("time not a time") << QByteArray(good).replace("2027-01-04", "yesterday!");
    QTest::newRow("address a string")
        << QByteArray(good).replace("\"address\":20", "\"address\":\"20\"");
    QTest::newRow("address negative")
        << QByteArray(good).replace("\"address\":20", "\"address\":-1");
    // A valid JSON number far beyond int. Converting such a double to int is undefined in C++, so
    // the range has to be checked first.
    QTest::newRow("address huge") << QByteArray(good).replace("\"address\":20",
                                                              "\"address\":1e300");
    // Refused, not cut down to 20.
    QTest::newRow("address fraction")
        << QByteArray(good).replace("\"address\":20", "\"address\":20.5");
    QTest::newRow("verified not a bool")
        << QByteArray(good).replace("\"verified\":true", "\"verified\":1");
    // The comma goes with the key, so the line is still valid JSON and fails only for the missing
    // address.
    QTest::newRow("change without from") << QByteArray(good).replace("\"from\":7,", "");
    const QByteArray w = core::journalLine(write(20, 2, 10, 10)).trimmed();
    QTest::newRow("parameter 3") << QByteArray(w).replace("\"parameter\":2", "\"parameter\":3");
    // One more than the largest 16-bit value, 65535; a plain cast would turn it into 0.
    QTest::newRow("written past 16 bits")
        << QByteArray(w).replace("\"written\":10", "\"written\":65536");
    // A write may lack a read-back, but one that is present with the wrong type spoils the line
    // instead of counting as absent.
    QTest::newRow("read back a string")
        << QByteArray(w).replace("\"read_back\":10", "\"read_back\":\"10\"");
    const QByteArray r = core::journalLine(record(20)).trimmed();
    QTest::newRow("record without file") << QByteArray(r).replace("\"file\"", "\"name\"");
    // 100000 open brackets must end as one skipped line, not exhaust the stack.
    QTest::newRow("deeply nested") << QByteArray(100000, '[');
}

void TestJournal::hostileLine() {
    QFETCH(QByteArray, line);
    // Between two good lines: the bad one alone is skipped and counted.
    const QByteArray before = core::journalLine(change(7, 20, true));
    const QByteArray after = core::journalLine(record(20));
    // The torn line goes last and without a line end, as an interrupted append would leave it. The
    // other rows stand in the middle, where the parser has to pick up again at the next line.
    const bool last = QByteArray(QTest::currentDataTag()) == "torn at the end";
    const QByteArray content = last ? before + after + line : before + line + '\n' + after;
    const core::Journal j = core::parseJournal(content);
    QCOMPARE(j.skipped, 1);
    QCOMPARE(j.entries.size(), 2);
    QCOMPARE(j.entries[0].kind, JournalKind::AddressChange);
    QCOMPARE(j.entries[1].kind, JournalKind::Record);
}

void TestJournal::history() {
    core::Journal j;
    // Oldest first: the order of the entries decides which device an address meant at a given
    // moment.
    j.entries = {
        record(7),                   // the device before its change
        change(20, 5, true),         // another device left 20 before
        record(5),                   // that other device
        change(7, 20, true),         // ours: 7 -> 20
        write(20, 2, 10, 10),        // at its new address
        record(7),                   // a new device that took 7 later
        record(20, "COM2"),          // another bus
        change(3, 20, false, "COM2") // unverified, on another bus
    };
    // The result is record(7), the change 7 -> 20 and the write at 20. The change 20 -> 5 and
    // record(5) belong to the device that left earlier, and the second record(7) comes after the
    // move, so it is a different device.
    QCOMPARE(addresses(core::deviceHistory(j, "COM1", 20)), (QList<int>{7, 20, 20}));
    const auto last = core::lastChangeTo(j, "COM1", 20);
    QVERIFY(last);
    QCOMPARE(last->from, 7);
    QVERIFY(last->verified);
    // An unverified change is still reported as the last one, so a caller has to look at verified.
    QCOMPARE(core::lastChangeTo(j, "COM2", 20)->verified, false);
    // An unverified change does not join the old address's history.
    QCOMPARE(addresses(core::deviceHistory(j, "COM2", 20)), (QList<int>{20, 20}));
    // 5 left 20 for good: a later change away ends what is known of 20.
    j.entries << change(20, 9, true);
    // The newer change 20 -> 9 cancels the earlier 7 -> 20: address 20 now has no last change,
    // while 9 has one that came from 20.
    QVERIFY(!core::lastChangeTo(j, "COM1", 20));
    QCOMPARE(core::lastChangeTo(j, "COM1", 9)->from, 20);
}

void TestJournal::fileAppendsAndRefuses() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(commands::appendJournal(dir.path(), change(7, 20, true), &error), qPrintable(error));
    // The second append has to add to the file that the first one left; replacing it would give 1
    // entry below.
    QVERIFY2(commands::appendJournal(dir.path(), record(20), &error), qPrintable(error));
    core::Journal j = commands::readJournal(dir.path());
    QCOMPARE(j.entries.size(), 2);
    QCOMPARE(j.skipped, 0);

#ifdef Q_OS_UNIX
    // A FIFO at the journal's path would block both the writer and the
    // reader: it is refused and read as no journal.
    QTemporaryDir fifoDir;
    // mkfifo takes the path as bytes, so it is encoded as Qt encodes file names.
    const QByteArray fifo = QFile::encodeName(commands::journalPath(fifoDir.path()));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QVERIFY(!commands::appendJournal(fifoDir.path(), record(20), &error));
    QVERIFY(!error.isEmpty());
    j = commands::readJournal(fifoDir.path());
    QVERIFY(j.entries.isEmpty());
#endif
    // A folder there is refused too.
    QTemporaryDir folderDir;
    // The name is spelled out here and must match the one appendJournal uses, or the append would
    // find no folder in its way and succeed.
    QVERIFY(QDir(folderDir.path()).mkdir("journal.jsonl"));
    QVERIFY(!commands::appendJournal(folderDir.path(), record(20), &error));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
