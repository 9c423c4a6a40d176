// Start-up, the port switch and the saving of the settings, through the real
// window on the fake serial control, with comm.set in a program directory of
// the test's own.
#include "branding.h"
#include "commands/startup.h"
#include "control.h"
#include "hexbytes.h"
#include "polltick.h"
#include "ptypair.h"
#include "replyprobe.h"
#include "serial/portmap.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// What the operator's pick of an entry does: the list shows it, then reports it.
void pick(ui::ListBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

const QString kPortMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");

// What stands at comm.set in place of a settings file.
enum class NotAFile { Fifo, DeviceLink, Folder };

} // namespace

Q_DECLARE_METATYPE(NotAFile)

class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    // The control is as it started: COM1, text input, no receive event, never opened.
    void verifyControlUntouched() {
        QCOMPARE(f->comm.commPort(), 1);
        QCOMPARE(f->comm.inputMode(), 0);
        QCOMPARE(f->comm.threshold(), 0);
        QCOMPARE(f->comm.openings, 0);
        QVERIFY(!f->comm.portOpen());
    }

private slots:
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    void storedPortAndRate() {
        // A control left at another rate, so that the stored one shows.
        QVERIFY(f->comm.setSettings("4800,N,8,1"));
        f->writeSettings("3,9600\r\n");
        f->w->load();
        // The selection of COM3 opened it once, at the stored rate, in binary;
        // the receive event waits for the 11 bytes of an upload frame.
        QVERIFY(f->comm.portOpen());
        QCOMPARE(f->comm.openings, 1);
        QCOMPARE(f->comm.commPort(), 3);
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
        QCOMPARE(f->comm.inputMode(), serial::kInputModeBinary);
        QCOMPARE(f->comm.threshold(), 11);
        ui::FrmMain& w = *f->w;
        QCOMPARE(control<ui::ListBox>(w, "Combo1")->selectedIndex(), 2);
        QCOMPARE(control<ui::ListBox>(w, "Combo1")->currentText(), QString("COM3"));
        QCOMPARE(control<ui::ListBox>(w, "Combo2")->selectedIndex(), 1);
        QCOMPARE(control<ui::ListBox>(w, "Combo2")->currentText(), QString("9600"));
        // No request has gone out yet, so ParamIndex has no reply to steer;
        // its start value shows nowhere but in the state.
        QCOMPARE(int(w.session().ParamIndex), 0);
        QCOMPARE(control<QLineEdit>(w, "txtStationID")->text(), QString("1"));
        QCOMPARE(control<QLineEdit>(w, "txtCommand")->text(), QString());
        QCOMPARE(control<QPlainTextEdit>(w, "txtState")->toPlainText(), QString());
        QCOMPARE(control<QLabel>(w, "lblCounter")->text(), QString("0"));
        QCOMPARE(control<QLabel>(w, "lblErrCounter")->text(), QString("0"));
        QVERIFY(!control<QFrame>(w, "PictureShow")->isHidden());
        QCOMPARE(w.frontImage(), control<QLabel>(w, "imgNotConnected"));
        QVERIFY(f->messages.boxes.isEmpty());

        // Before any request a block decodes as nothing and is the first
        // event counted; an upload heard then is read for an 11-byte reply:
        // three register pairs.
        QCOMPARE(nextBlockDecodedAs(*f), QString("nothing"));
        QCOMPARE(control<QLabel>(w, "lblErrCounter")->text(), QString("1"));
        QCOMPARE(uploadFills(*f), QStringList({"100", "25.3", "50", "-"}));
        // Polling may send at once.
        QVERIFY(pollTickCounts(w.session()));
        QCOMPARE(f->comm.written, QList<QByteArray>{hexBytes("01 03 00 00 00 04 44 09")});
        // The port switch reopens at the stored rate, and the save stores
        // the port and rate start-up took.
        QVERIFY(f->comm.setSettings("4800,N,8,1"));
        pick(control<ui::ListBox>(w, "Combo1"), 2);
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
        control<QPushButton>(w, "cmdCom")->click();
        QCOMPARE(f->settingsOnDisk(), QByteArray("3,9600\r\n"));
    }

    void storedRateZeroMeans9600() {
        f->writeSettings("2,0\r\n");
        f->w->load();
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo2")->currentText(), QString("9600"));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo2")->selectedIndex(), 1);
        // The rate kept is 9600: the port switch reopens at it.
        QVERIFY(f->comm.setSettings("4800,N,8,1"));
        pick(control<ui::ListBox>(*f->w, "Combo1"), 1);
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
    }

    void storedRateTheControlRefuses_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("settings");
        QTest::newRow("12345") << QByteArray("3,12345\r\n") << "12345,N,8,1";
        QTest::newRow("2400, below the list") << QByteArray("3,2400\r\n") << "2400,N,8,1";
        QTest::newRow("28800") << QByteArray("3,28800\r\n") << "28800,N,8,1";
        QTest::newRow("-9600") << QByteArray("3,-9600\r\n") << "-9600,N,8,1";
    }
    void storedRateTheControlRefuses() {
        QFETCH(QByteArray, content);
        QFETCH(QString, settings);
        f->writeSettings(content);
        f->w->load();
        QCOMPARE(f->messages.texts(), QStringList{"请检查串口端口,串口端口3无法打开!"});
        QCOMPARE(f->messages.boxes[0].title, QString("KOVA系统出错提示"));
        QVERIFY(!pollTickCounts(f->w->session()));
        QCOMPARE(f->messages.boxes.size(), 1);
        // Start-up stopped at the refused rate: COM3 is named and the receive
        // event armed for one byte as before that step; the control keeps its
        // own rate, which the baud list shows, no port is selected, the port
        // was never opened and the start-up threshold was not armed.
        QCOMPARE(f->comm.commPort(), 3);
        QCOMPARE(f->comm.threshold(), 1);
        QCOMPARE(f->comm.openings, 0);
        QVERIFY(!f->comm.portOpen());
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->selectedIndex(), -1);
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo2")->currentText(), QString("9600"));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo2")->selectedIndex(), 1);

        // Picking a port then opens it at the kept 9600, and saving stores
        // the 9600 the list shows.
        pick(control<ui::ListBox>(*f->w, "Combo1"), 2);
        QVERIFY(f->comm.portOpen());
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
        // No reply length was set: an upload heard now fills no box.
        QCOMPARE(uploadFills(*f), QStringList({"-", "-", "-", "-"}));
        control<QPushButton>(*f->w, "cmdCom")->click();
        QCOMPARE(f->settingsOnDisk(), QByteArray("3,9600\r\n"));
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
    }

    void portAboveTheList() {
        f->writeSettings("17,9600\r\n");
        f->w->load();
        QVERIFY(!f->comm.portOpen());
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->selectedIndex(), -1);
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->currentText(), QString("COM4"));
        QVERIFY(f->messages.boxes.isEmpty());
        // No port was switched to, so polling may not send.
        QVERIFY(!pollTickCounts(f->w->session()));
        QVERIFY(f->messages.boxes.isEmpty());
        // Start-up ran to its end: once a port is picked, an upload is read
        // for an 11-byte reply.
        pick(control<ui::ListBox>(*f->w, "Combo1"), 0);
        QCOMPARE(uploadFills(*f), QStringList({"100", "25.3", "50", "-"}));
    }

    void noSettingsFile() {
        f->w->load();
        QCOMPARE(f->messages.boxes.size(), 1);
        QCOMPARE(f->messages.boxes[0].text, QString("请检查串口端口,串口端口0无法打开!"));
        QCOMPARE(f->messages.boxes[0].title, QString("KOVA系统出错提示"));
        QCOMPARE(f->messages.boxes[0].icon, ui::MessageIcon::None);
        QCOMPARE(control<QLineEdit>(*f->w, "txtStationID")->text(), QString("2"));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->selectedIndex(), -1);
        // The baud list shows the rate the line is at.
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo2")->currentText(), QString("9600"));
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo2")->selectedIndex(), 1);
        QVERIFY(!f->comm.portOpen());
        verifyControlUntouched();
        QVERIFY(!pollTickCounts(f->w->session()));
        QCOMPARE(f->messages.boxes.size(), 1);

        // CommRate is still 0, which the control refuses: the port opens at
        // the control's initial 9600 baud.
        pick(control<ui::ListBox>(*f->w, "Combo1"), 0);
        QVERIFY(f->comm.portOpen());
        QCOMPARE(f->comm.commPort(), 1);
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
        // No reply length was set: an upload heard now fills no box.
        QCOMPARE(uploadFills(*f), QStringList({"-", "-", "-", "-"}));
        // The switch lets polling send.
        QVERIFY(pollTickCounts(f->w->session()));
        QCOMPARE(f->comm.written.size(), 1);
    }

    void controlRefusesStoredPort() {
        f->writeSettings("-3,9600\r\n");
        f->w->load();
        QCOMPARE(f->messages.texts(), QStringList{"请检查串口端口,串口端口-3无法打开!"});
        // Start-up stopped at that step.
        verifyControlUntouched();
        QVERIFY(!pollTickCounts(f->w->session()));
        QCOMPARE(f->messages.boxes.size(), 1);
        QCOMPARE(control<QLineEdit>(*f->w, "txtStationID")->text(), QString("1"));
    }

    void unreadableSettingsFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("binary junk") << QByteArray("\x00\xff\x13\x37", 4);
        QTest::newRow("1 MiB line") << QByteArray(1 << 20, 'x');
        QTest::newRow("one value") << QByteArray("3\r\n");
    }
    void unreadableSettingsFile() {
        QFETCH(QByteArray, content);
        f->writeSettings(content);
        f->w->load();
        QCOMPARE(f->messages.texts(), QStringList{"请检查串口端口,串口端口0无法打开!"});
        QVERIFY(!pollTickCounts(f->w->session()));
        QCOMPARE(f->messages.boxes.size(), 1);
    }

    void settingsFileThatIsNoFile_data() {
        QTest::addColumn<NotAFile>("kind");
        QTest::newRow("FIFO") << NotAFile::Fifo;
        QTest::newRow("link to a terminal device") << NotAFile::DeviceLink;
        QTest::newRow("folder") << NotAFile::Folder;
    }
    void settingsFileThatIsNoFile() {
        QFETCH(NotAFile, kind);
        const QString path = f->dir.filePath("comm.set");
        const PtyPair pty; // a device of the test's own
        switch (kind) {
        case NotAFile::Fifo:
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case NotAFile::DeviceLink:
            QVERIFY(pty.isValid());
            QVERIFY(QFile::link(pty.slavePath(), path));
            break;
        case NotAFile::Folder:
            QVERIFY(QDir(f->dir.path()).mkdir("comm.set"));
            break;
        }
        // Reading a FIFO or a terminal used to block start-up for good; a
        // hang ends in the test's timeout.
        f->w->load();
        QCOMPARE(f->messages.texts(), QStringList{"请检查串口端口,串口端口0无法打开!"});
        verifyControlUntouched();
        QVERIFY(!pollTickCounts(f->w->session()));
        QCOMPARE(f->messages.boxes.size(), 1);
    }

    void portHeldByAnotherProgram() {
        f->comm.deviceAvailable = false;
        f->startWith(3, 9600);
        QVERIFY(!f->comm.portOpen());
        QVERIFY(f->messages.boxes.isEmpty());
        // The switch lets polling send all the same: the first tick finds
        // the port closed and says so.
        QVERIFY(pollTickCounts(f->w->session()));
        QCOMPARE(f->messages.texts(), QStringList{kPortMessage});
        QCOMPARE(f->w->frontImage(), control<QLabel>(*f->w, "imgNotConnected"));
        f->messages.boxes.clear();
        control<QPushButton>(*f->w, "cmdCom")->click();
        QCOMPARE(f->messages.texts(), QStringList{"串口设置保存成功"});
        QCOMPARE(f->messages.boxes[0].title, QString("系统提示"));
        QCOMPARE(f->settingsOnDisk(), QByteArray("3,9600\r\n"));
    }

    void handTypedPortText() {
        f->startWith(3, 9600);
        QVERIFY(f->comm.portOpen());
        f->writeSettings("3,9600\r\n");
        QTest::keyClicks(control<ui::ListBox>(*f->w, "Combo1")->lineEdit(), "7");
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->selectedIndex(), -1);
        control<QPushButton>(*f->w, "cmdCom")->click();
        QVERIFY(!f->comm.portOpen());
        QCOMPARE(f->messages.texts(), QStringList{"请选择端口"});
        QCOMPARE(f->messages.boxes[0].title, QString(branding::kAppTitle));
        QCOMPARE(f->settingsOnDisk(), QByteArray("3,9600\r\n"));
        // Polling may still send, and finds the port closed.
        QVERIFY(pollTickCounts(f->w->session()));
        QCOMPARE(f->messages.texts(), (QStringList{"请选择端口", kPortMessage}));
    }

    void save16At19200() {
        f->startWith(3, 9600);
        pick(control<ui::ListBox>(*f->w, "Combo1"), 15);
        pick(control<ui::ListBox>(*f->w, "Combo2"), 3);
        control<QPushButton>(*f->w, "cmdCom")->click();
        const QByteArray file = f->settingsOnDisk();
        QCOMPARE(file, QByteArray("16,19200\r\n"));
        QCOMPARE(file.size(), 10);
        QCOMPARE(f->comm.settings(), QString("19200,N,8,1"));
        QCOMPARE(f->comm.threshold(), 1);
        QCOMPARE(f->messages.texts(), QStringList{"串口设置保存成功"});
    }

    void rateChoiceWaitsForSave() {
        f->startWith(3, 9600);
        pick(control<ui::ListBox>(*f->w, "Combo2"), 3); // 19200
        pick(control<ui::ListBox>(*f->w, "Combo1"), 4); // COM5
        QCOMPARE(f->comm.commPort(), 5);
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
        // The save takes the rate, and stores it with the port switched to.
        control<QPushButton>(*f->w, "cmdCom")->click();
        QCOMPARE(f->comm.settings(), QString("19200,N,8,1"));
        QCOMPARE(f->settingsOnDisk(), QByteArray("5,19200\r\n"));
    }

    void eachPickRunsTheSwitchOnce() {
        f->startWith(3, 9600);
        const int opened = f->comm.openings;
        // Line settings and input mode the switch has to set again.
        QVERIFY(f->comm.setSettings("4800,N,8,1"));
        QVERIFY(f->comm.setInputMode(0));
        pick(control<ui::ListBox>(*f->w, "Combo1"), 2); // the entry already selected
        // Closed and opened again once, at the session's rate, in binary,
        // with the receive event back at every byte.
        QCOMPARE(f->comm.openings, opened + 1);
        QVERIFY(f->comm.portOpen());
        QCOMPARE(f->comm.commPort(), 3);
        QCOMPARE(f->comm.settings(), QString("9600,N,8,1"));
        QCOMPARE(f->comm.inputMode(), serial::kInputModeBinary);
        QCOMPARE(f->comm.threshold(), 1);
        control<ui::ListBox>(*f->w, "Combo1")->select(6); // in code
        QCOMPARE(f->comm.openings, opened + 2);
        QCOMPARE(f->comm.commPort(), 7);
    }

    void switchWithNoEntrySelected() {
        f->startWith(3, 9600);
        QTest::keyClicks(control<ui::ListBox>(*f->w, "Combo1")->lineEdit(), "x");
        emit control<ui::ListBox>(*f->w, "Combo1")->selected(-1);
        QCOMPARE(f->messages.texts(), QStringList{"请选择端口"});
        QVERIFY(!f->comm.portOpen());
    }

    void portEntriesNameTheirDevices() {
        QVERIFY(QDir(f->dir.path()).mkpath("ports"));
        QVERIFY(QFile::link("/dev/ttyUSB7", f->dir.filePath("ports/COM2")));
        const serial::PortMap ports(f->dir.path());
        f->w->session().setPortMap(&ports);
        auto tip = [this](int entry) {
            return control<ui::ListBox>(*f->w, "Combo1")
                ->itemData(entry, Qt::ToolTipRole)
                .toString();
        };
        // Every port switch looks the devices up again.
        pick(control<ui::ListBox>(*f->w, "Combo1"), 0);
        QVERIFY(tip(1).startsWith(f->dir.filePath("ports/COM2")));
        QVERIFY(tip(1).contains("ports/COM2 -> /dev/ttyUSB7")); // dangling: says why
        QVERIFY(tip(2).contains("ports/ 文件夹中没有此项"));

        // An adapter plugged in shows as soon as the list opens.
        QVERIFY(QFile::link("/dev/null", f->dir.filePath("ports/COM3")));
        QVERIFY(QFile::remove(f->dir.filePath("ports/COM2")));
        control<ui::ListBox>(*f->w, "Combo1")->showPopup();
        QCOMPARE(tip(2), f->dir.filePath("ports/COM3"));
        QVERIFY(tip(1).contains("ports/ 文件夹中没有此项"));
        control<ui::ListBox>(*f->w, "Combo1")->hidePopup();
        f->w->session().setPortMap(nullptr);
    }

    // An installed program keeps comm.set in the user's configuration folder:
    // start-up reads it there and the save writes it there, same format.
    void settingsOutsideTheProgramDirectory() {
        QTemporaryDir config;
        QFile stored(config.filePath("comm.set"));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write("5,4800\r\n");
        stored.close();
        f->w.reset();
        f->w = std::make_unique<ui::FrmMain>(f->comm, f->messages, f->dir.path(), config.path());
        f->w->load();
        QVERIFY(f->messages.boxes.isEmpty());
        QVERIFY(f->comm.portOpen());
        QCOMPARE(f->comm.commPort(), 5);
        QCOMPARE(control<ui::ListBox>(*f->w, "Combo1")->currentText(), QString("COM5"));
        QCOMPARE(f->comm.settings(), QString("4800,N,8,1"));
        pick(control<ui::ListBox>(*f->w, "Combo1"), 1);
        f->messages.boxes.clear();
        control<QPushButton>(*f->w, "cmdCom")->click();
        QCOMPARE(f->messages.texts(), QStringList{"串口设置保存成功"});
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("2,4800\r\n"));
        QVERIFY(!QFile::exists(f->dir.filePath("comm.set")));
    }

    void saveFailureIsReported() {
        f->startWith(3, 9600);
        // A directory where the file should be: it cannot be replaced.
        QVERIFY(QFile::remove(f->dir.filePath("comm.set")));
        QVERIFY(QDir(f->dir.path()).mkdir("comm.set"));
        control<QPushButton>(*f->w, "cmdCom")->click();
        QCOMPARE(f->messages.boxes.size(), 1);
        QVERIFY(f->messages.boxes[0].text.startsWith("串口设置保存失败"));
        QVERIFY(f->messages.boxes[0].text.contains("comm.set"));
        QCOMPARE(f->messages.boxes[0].icon, ui::MessageIcon::Warning);
        QVERIFY(f->comm.portOpen());
        QVERIFY(pollTickCounts(f->w->session()));
        QCOMPARE(f->comm.written.size(), 1);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
