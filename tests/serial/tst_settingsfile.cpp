// Reading and writing comm.set.
#include "ptypair.h"
#include "serial/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// What stands at comm.set in the tests of files that are not regular ones.
// The device is a pseudo-terminal of the test's own, never a system device:
// a save that wrongly went ahead would rename its file over the device (as
// root it could replace /dev/null), while /dev/pts takes no file at all.
enum class Thing { Fifo, Folder, LinkToDevice, LinkToFifo, LinkToFolder };

} // namespace

// Lets Thing travel through the test data table as a column type. The macro has to stand at global
// scope after the enum, so the unnamed namespace closes before it and opens again below.
Q_DECLARE_METATYPE(Thing)

namespace {

// Creates the thing at dir/comm.set; false when the system refuses.
bool place(Thing thing, const QTemporaryDir& dir, const PtyPair& pty) {
    // The path is the one the tests hand to the reader and the writer, so each case must leave
    // something exactly there. Only LinkToDevice touches the pseudo-terminal.
    const QString path = dir.filePath("comm.set");
    switch (thing) {
    case Thing::Fifo:
        // Mode 0600 lets the owner read and write, so a refusal by the code under test cannot come
        // from missing permissions.
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Thing::Folder:
        return QDir(dir.path()).mkdir("comm.set");
    case Thing::LinkToDevice:
        return pty.isValid() && QFile::link(pty.slavePath(), path);
    case Thing::LinkToFifo:
        // The pipe is made first and linked second; if mkfifo fails, && skips the link and the
        // caller sees false.
        return ::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0 &&
               QFile::link(dir.filePath("pipe"), path);
    case Thing::LinkToFolder:
        return QDir(dir.path()).mkdir("folder") && QFile::link(dir.filePath("folder"), path);
    }
    return false;
}

// The identity of what stands at a path and of what it leads to: a change of
// either means something was replaced.
QString identity(const QString& path) {
    struct stat own {};
    struct stat target {};
    // lstat describes the link itself, while stat below follows it to the target. For anything but
    // a link both halves of the result are equal.
    if (::lstat(QFile::encodeName(path).constData(), &own) != 0)
        return QStringLiteral("missing");
    // A link whose target is gone still gets an identity, with zeros in the target half, so losing
    // the target also shows as a change.
    const bool followed = ::stat(QFile::encodeName(path).constData(), &target) == 0;
    // The mode carries the file type and the inode number tells apart two files of the same type,
    // so a new file renamed over the old one changes the string even under the same name.
    return QStringLiteral("%1:%2 -> %3:%4 (%5)")
        .arg(own.st_mode)
        .arg(own.st_ino)
        .arg(followed ? target.st_mode : 0)
        .arg(followed ? target.st_ino : 0)
        .arg(QFileInfo(path).symLinkTarget());
}

} // namespace

// parse and format work on bytes in memory; the other tests go through the disk, each in a
// temporary directory of its own, so they share no state and can run in any order.
class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ok");
        // In rows with ok false the port and rate are only fillers: parse() does not compare them.
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::newRow("as written") << QByteArray("3,9600\r\n") << true << 3 << 9600;
        QTest::newRow("no line end") << QByteArray("3,9600") << true << 3 << 9600;
        QTest::newRow("values on two lines") << QByteArray("3\r\n9600\r\n") << true << 3 << 9600;
        QTest::newRow("LF only") << QByteArray("3\n9600") << true << 3 << 9600;
        QTest::newRow("blanks around") << QByteArray("  3 ,\t9600  \r\n") << true << 3 << 9600;
        // An empty value counts as 0 only when a line end follows it; the same text cut off right
        // after the comma is refused in a row below.
        QTest::newRow("empty rate is 0") << QByteArray("3,\r\n") << true << 3 << 0;
        QTest::newRow("empty port is 0") << QByteArray(",9600\r\n") << true << 0 << 9600;
        QTest::newRow("rest ignored") << QByteArray("3,9600,junk\r\nmore") << true << 3 << 9600;
        QTest::newRow("negative") << QByteArray("-1,-32768\r\n") << true << -1 << -32768;
        // Values must fit a signed 16-bit number: 32767 and -32768 pass, while 38400 and -32769
        // are refused.
        QTest::newRow("limit 32767") << QByteArray("16,32767\r\n") << true << 16 << 32767;
        QTest::newRow("empty file") << QByteArray() << false << 0 << 0;
        QTest::newRow("one value") << QByteArray("3") << false << 0 << 0;
        QTest::newRow("one value and line end") << QByteArray("3\r\n") << false << 0 << 0;
        QTest::newRow("ends after comma") << QByteArray("3,") << false << 0 << 0;
        QTest::newRow("rate 38400 too big") << QByteArray("3,38400\r\n") << false << 0 << 0;
        QTest::newRow("port -32769") << QByteArray("-32769,9600") << false << 0 << 0;
        QTest::newRow("fraction") << QByteArray("3.5,9600") << false << 0 << 0;
        QTest::newRow("letters") << QByteArray("COM3,9600") << false << 0 << 0;
        // The explicit length 7 keeps the bytes behind the NUL; without it the array would end
        // there and hold just "3", repeating an earlier row.
        QTest::newRow("NUL bytes") << QByteArray("3\0,9600", 7) << false << 0 << 0;
        QTest::newRow("non-UTF-8") << QByteArray("\xff\xfe,\x80") << false << 0 << 0;
        QTest::newRow("many digits") << QByteArray(100000, '9') + ",9600" << false << 0 << 0;
    }
    void parse() {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(int, port);
        QFETCH(int, rate);
        const auto s = serial::parseSettingsFile(content);
        // A failed QCOMPARE leaves the function, so s is dereferenced below only when it holds a
        // value.
        QCOMPARE(s.has_value(), ok);
        if (ok) {
            QCOMPARE(int(s->port), port);
            QCOMPARE(int(s->rate), rate);
        }
    }

    void format_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QByteArray>("bytes");
        // The row is named after its bytes: 33 is "3", 2C the comma, 39 36 30 30 "9600", and 0D 0A
        // the CR LF.
        QTest::newRow("33 2C 39 36 30 30 0D 0A")
            << 3 << 9600 << QByteArray::fromHex("332C393630300D0A");
        QTest::newRow("16,19200") << 16 << 19200 << QByteArray("16,19200\r\n");
        QTest::newRow("negative") << -5 << 4800 << QByteArray("-5,4800\r\n");
    }
    void format() {
        QFETCH(int, port);
        QFETCH(int, rate);
        QFETCH(QByteArray, bytes);
        const QByteArray written = serial::formatSettingsFile(port, rate);
        QCOMPARE(written, bytes);
        // Whatever is written must read back as the same pair, negative numbers included.
        const auto back = serial::parseSettingsFile(written);
        QVERIFY(back);
        QCOMPARE(int(back->port), port);
        QCOMPARE(int(back->rate), rate);
    }

    void writeReplacesWholeFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("comm.set");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the 10 bytes saved below, so a save that overwrote without truncating would
        // leave a visible tail.
        old.write("12,14400\r\nsomething long that must go away\r\n");
        old.close();
        QString error;
        QVERIFY(serial::writeSettingsFile(path, 16, 19200, &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("16,19200\r\n"));
        // A save that goes by way of a second file must not leave it beside comm.set.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"comm.set"});
    }

    void writeFailureSaysWhy() {
        QTemporaryDir dir;
        QString error;
        // The folder "missing" is never created, so no file can be made in it.
        QVERIFY(!serial::writeSettingsFile(dir.filePath("missing/comm.set"), 1, 9600, &error));
        QVERIFY(!error.isEmpty());
    }

    void readMissingFile() {
        QTemporaryDir dir;
        QVERIFY(!serial::readSettingsFile(dir.filePath("comm.set")));
    }

    void notARegularFile_data() {
        QTest::addColumn<Thing>("thing");
        QTest::addColumn<QString>("named"); // what the refusal of the save calls it
        QTest::newRow("FIFO") << Thing::Fifo << "命名管道";
        QTest::newRow("folder") << Thing::Folder << "文件夹";
        // For links the refusal names what the link leads to, not the link.
        QTest::newRow("link to a terminal device") << Thing::LinkToDevice << "设备";
        QTest::newRow("link to a FIFO") << Thing::LinkToFifo << "命名管道";
        QTest::newRow("link to a folder") << Thing::LinkToFolder << "文件夹";
    }
    void notARegularFile() {
        QFETCH(Thing, thing);
        QFETCH(QString, named);
        QTemporaryDir dir;
        // Lives to the end of the row, so the link's target is there during both the read and the
        // save.
        const PtyPair pty;
        QVERIFY(place(thing, dir, pty));
        const QString path = dir.filePath("comm.set");
        const QString before = identity(path);
        // QDir::System is needed because FIFOs, devices and dangling links are not listed without
        // it.
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System);

        // A hang here (a FIFO opened for reading blocks until a writer comes)
        // ends in the test's timeout.
        QVERIFY(!serial::readSettingsFile(path));

        QString error;
        QVERIFY(!serial::writeSettingsFile(path, 3, 9600, &error));
        QVERIFY2(error.contains("comm.set") && error.contains("不是普通文件") &&
                     error.contains(named),
                 qPrintable(error));
        // The identity shows whether comm.set or its target was replaced; the listing shows
        // whether the refused save left anything new in the folder.
        QCOMPARE(identity(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System), entries);
    }

    void readAndSaveThroughALink() {
        QTemporaryDir dir;
        QFile real(dir.filePath("real.set"));
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.write("5,14400\r\n");
        real.close();
        const QString path = dir.filePath("comm.set");
        QVERIFY(QFile::link(real.fileName(), path));
        const auto s = serial::readSettingsFile(path);
        QVERIFY(s);
        QCOMPARE(int(s->port), 5);
        QCOMPARE(int(s->rate), 14400);
        QString error;
        QVERIFY2(serial::writeSettingsFile(path, 2, 4800, &error), qPrintable(error));
        // A save that renamed a new file over the path would turn the link into a regular file and
        // leave real.set with its old values.
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(real.open(QIODevice::ReadOnly));
        QCOMPARE(real.readAll(), QByteArray("2,4800\r\n"));
    }

    void readHugeJunkFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("comm.set");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The NUL bytes come after the line end, where both values are already complete, so they
        // do no harm here, unlike a NUL inside a value.
        f.write("7,4800\r\n" + QByteArray(1 << 20, '\0'));
        f.close();
        const auto s = serial::readSettingsFile(path);
        QVERIFY(s);
        QCOMPARE(int(s->port), 7);
        // One 1 MiB line with no separator is no number.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(1 << 20, '7'));
        f.close();
        QVERIFY(!serial::readSettingsFile(path));
    }
};

// No application object is created; nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
