// Every worked request frame goes out byte for byte: the real window and the
// QSerialPort control on a pseudo-terminal, the test reading the far end.
#include "hexbytes.h"
#include "ptypair.h"
#include "recordingmessages.h"
#include "serial/commcontrol.h"
#include "ui/frmmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Clicks the buttons of the real main window and compares the bytes leaving the serial port with a
// known frame. frames_data() supplies the table of button, field entries and expected bytes;
// frames() runs once per row with its own pseudo-terminal, port folder, settings file and window,
// so no row sees what another typed. The test never writes to the far end, so just the request is
// checked.
class TestWireFrames : public QObject {
    Q_OBJECT
private slots:
    void frames_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("fields"); // objectName=text pairs set before the click
        QTest::addColumn<QByteArray>("frame");
        // The frame text serves twice, as the row's name and as the expected bytes, so a failing
        // row is reported under the frame it wanted.
        auto row = [](const char* frame, const char* button, QStringList fields) {
            QTest::newRow(frame) << QString(button) << fields << hexBytes(frame);
        };
        // clang-format off
        row("01 03 00 00 00 04 44 09", "comDoOnce", {});
        row("02 03 00 00 00 04 44 3A", "comDoOnce", {"txtStationID=2"});
        row("01 03 00 00 00 01 84 0A", "comDoOnce", {"txtDataLength=1"});
        row("01 03 00 00 00 18 45 C0", "comDoOnce", {"txtDataLength=24"});
        row("01 03 00 04 00 01 C5 CB", "cmdREAD(0)", {});
        row("01 03 00 05 00 01 94 0B", "cmdREAD(1)", {});
        row("01 03 00 06 00 01 64 0B", "cmdREAD(2)", {});
        row("02 03 00 04 00 01 C5 F8", "cmdREAD(0)", {"txtStationID=2"});
        row("01 06 0A 04 27 10 D1 EF", "cmdSet(0)", {"txtsetValue(0)=1.0000"});
        row("02 06 0A 04 27 10 D1 DC", "cmdSet(0)", {"txtStationID=2", "txtsetValue(0)=1.0000"});
        // The entry goes out times 10000 and rounded: 1.23456 gives 12345.6, sent as 12346, which
        // is 30 3A.
        row("02 06 0A 04 30 3A 5F F3", "cmdSet(0)", {"txtStationID=2", "txtsetValue(0)=1.23456"});
        // Negative entries go out as 16-bit two's complement: -1 becomes -10000, and 65536 - 10000
        // = 55536 is D8 F0.
        row("02 06 0A 04 D8 F0 91 A4", "cmdSet(0)", {"txtStationID=2", "txtsetValue(0)=-1"});
        row("02 06 0A 05 00 02 1B E1", "cmdSet(1)", {"txtStationID=2", "txtsetValue(1)=2"});
        row("02 06 0A 06 FF FF 6B 90", "cmdSet(2)", {"txtStationID=2", "txtsetValue(2)=65535"});
        row("01 06 0B 00 00 01 4A 2E", "cmdChangeID", {});
        row("01 06 0B 00 00 05 4B ED", "cmdChangeID", {"txtSetID(1)=5"});
        row("FA 25 02 00 00 01 99 FE", "cmdReadAdd", {});
        // clang-format on
    }
    void frames() {
        QFETCH(QString, button);
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, frame);
        PtyPair pty;
        QVERIFY(pty.isValid());
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("ports"));
        // The link and comm.set must both exist before load(), which is expected to leave COM1
        // open.
        QVERIFY(QFile::link(pty.slavePath(), dir.filePath("ports/COM1")));
        QFile settings(dir.filePath("comm.set"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("1,9600\r\n");
        settings.close();
        serial::CommControl comm{serial::PortMap(dir.path())};
        RecordingMessages messages;
        ui::FrmMain w(comm, messages, dir.path(), dir.path());
        w.load();
        QVERIFY2(comm.portOpen(), qPrintable(comm.lastError()));
        for (const QString& f : fields) {
            auto* box = w.findChild<QLineEdit*>(f.section('=', 0, 0));
            QVERIFY2(box, qPrintable(f));
            box->setText(f.section('=', 1));
        }
        auto* b = w.findChild<QPushButton*>(button);
        QVERIFY(b);
        b->setEnabled(true); // index 2 is disabled in the window; its handler still serves it
        b->click();
        // An entry the window refuses would show up as a message box, so this is checked before
        // waiting for bytes.
        QVERIFY(messages.boxes.isEmpty());
        QCOMPARE(pty.read(8, 3000).toHex(' ').toUpper(), frame.toHex(' ').toUpper());
    }
};

QTEST_MAIN(TestWireFrames)
#include "tst_wireframes.moc"
