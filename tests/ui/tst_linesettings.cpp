// SPDX-License-Identifier: GPL-3.0-or-later
// The line's parity and stop bits ("串口参数"): the dialog from the strip,
// sensortool.ini beside an untouched comm.set, the Settings of every opening,
// the terminal settings of a pty with sensorsim on the far end, and a COM
// number over TCP named with its URL in the strip, the port list and the
// dialog; the window's line over TCP through the TCP transport's module, and
// that module missing.
#include "control.h"
#include "livewindow.h"
#include "serial/commcontrol.h"
#include "serial/portmap.h"
#include "serial/tcptransport.h"
#include "ui/linedialog.h"
#include "ui/strip.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <fcntl.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <termios.h>
#include <unistd.h>

using commands::StripItem;

#ifndef TCP_MODULE_PATH
#error "TCP_MODULE_PATH must name the TCP transport's module"
#endif

namespace {

const QString kButton = QStringLiteral("串口参数");

QToolButton* stripButton(ui::FrmMain& w) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == kButton)
            return b;
    return nullptr;
}

// Opens the dialog with the strip's button.
ui::LineDialog* openDialog(ui::FrmMain& w) {
    QToolButton* b = stripButton(w);
    if (!b)
        return nullptr;
    b->click();
    return qobject_cast<ui::LineDialog*>(w.workbench()->window(kButton));
}

// Chooses parity and stop bits in the dialog and presses OK.
void choose(ui::LineDialog& d, char parity, int stopBits) {
    d.parityBox()->setCurrentIndex(d.parityBox()->findData(int(parity)));
    d.stopBitsBox()->setCurrentIndex(d.stopBitsBox()->findData(stopBits));
    d.okButton()->click();
}

QString iniPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("sensortool.ini"));
}

// The terminal settings of a device, read through a descriptor of our own.
bool termiosOf(const QString& path, termios* t) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::tcgetattr(fd, t) == 0;
    ::close(fd);
    return ok;
}

// A TCP port on this host that refuses connections.
quint16 refusedPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// A serial device server in front of one sensor, played in this process:
// each measurement read it takes is answered with the same reply.
class FakeDeviceServer : public QObject {
public:
    static inline const QByteArray kRequest = QByteArray::fromHex("010300000004"
                                                                  "4409");
    static inline const QByteArray kReply = QByteArray::fromHex("010308"
                                                                "1234FBE617700002"
                                                                "F932");

    bool listen() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                m_pending += socket->readAll();
                for (qsizetype at; (at = m_pending.indexOf(kRequest)) >= 0;) {
                    m_pending.remove(0, at + kRequest.size());
                    ++m_requests;
                    socket->write(kReply);
                }
            });
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const {
        return QStringLiteral("rtu+tcp://127.0.0.1:%1").arg(m_server.serverPort());
    }
    int requests() const { return m_requests; }

private:
    QTcpServer m_server;
    QByteArray m_pending;
    int m_requests = 0;
};

// A window whose comm.set names COM3, a ports/COM3 entry holding `url`, on
// the port control of the program, with the TCP transport from `tcp`.
struct TcpWindow {
    QTemporaryDir dir;
    QString url;
    serial::PortMap map{dir.path()};
    serial::CommControl comm;
    RecordingMessages messages;
    std::unique_ptr<ui::FrmMain> w;

    explicit TcpWindow(QString u, serial::TcpTransportFactory tcp = serial::tcpLinked())
        : url(std::move(u)), comm(map, {std::move(tcp)}) {}

    bool start() {
        QFile entry(dir.filePath(QStringLiteral("ports/COM3")));
        QFile commSet(dir.filePath(QStringLiteral("comm.set")));
        if (!QDir(dir.path()).mkdir(QStringLiteral("ports")) || !entry.open(QIODevice::WriteOnly) ||
            entry.write(url.toUtf8() + "\n") < 0 || !commSet.open(QIODevice::WriteOnly) ||
            commSet.write("3,9600\r\n") < 0)
            return false;
        entry.close();
        commSet.close();
        w = std::make_unique<ui::FrmMain>(comm, messages, dir.path(), dir.path());
        w->session().setPortMap(&map);
        w->load();
        return true;
    }
};

} // namespace

class TestLineSettings : public QObject {
    Q_OBJECT

private slots:
    // The baud list shows the rate the line is set to, and 保存设置 stores the
    // rate the list shows: after a start from any comm.set (or none), a pick
    // of the port, and what the operator may have typed into the list, the
    // list, the line and comm.set tell one rate.
    void baudListShowsAndSavesTheRateInUse_data() {
        QTest::addColumn<QByteArray>("commSet"); // empty: none, a first start
        QTest::addColumn<QString>("typed");      // into the list's text before saving
        QTest::addColumn<QString>("shownAtStart");
        QTest::addColumn<QString>("saved");
        QTest::newRow("first start") << QByteArray() << QString() << "9600"
                                     << "2,9600";
        QTest::newRow("19200 saved") << QByteArray("3,19200\r\n") << QString() << "19200"
                                     << "2,19200";
        QTest::newRow("4800 saved") << QByteArray("3,4800\r\n") << QString() << "4800"
                                    << "2,4800";
        QTest::newRow("no rate saved") << QByteArray("3,\r\n") << QString() << "9600"
                                       << "2,9600";
        QTest::newRow("a rate of the list typed") << QByteArray("3,9600\r\n") << "14400"
                                                  << "9600"
                                                  << "2,14400";
        QTest::newRow("no rate typed") << QByteArray("3,19200\r\n") << "fast"
                                       << "19200"
                                       << "2,19200";
        QTest::newRow("a rate outside the list typed") << QByteArray("3,4800\r\n") << "2400"
                                                       << "4800"
                                                       << "2,4800";
    }
    void baudListShowsAndSavesTheRateInUse() {
        QFETCH(QByteArray, commSet);
        QFETCH(QString, typed);
        QFETCH(QString, shownAtStart);
        QFETCH(QString, saved);
        WindowFixture f;
        if (!commSet.isEmpty())
            f.writeSettings(commSet);
        f.w->load();
        auto* rates = control<ui::ListBox>(*f.w, "Combo2");
        const auto shows = [&](const QString& rate) {
            QCOMPARE(rates->currentText(), rate);
            QCOMPARE(rates->selectedIndex(), rates->findText(rate));
            QVERIFY(rates->selectedIndex() >= 0);
            QCOMPARE(f.comm.settings(), rate + QStringLiteral(",N,8,1"));
        };
        shows(shownAtStart);
        // The port opens at the rate the list shows.
        pick(control<ui::ListBox>(*f.w, "Combo1"), 1);
        QVERIFY(f.comm.portOpen());
        shows(shownAtStart);

        if (!typed.isEmpty()) {
            rates->lineEdit()->selectAll();
            QTest::keyClicks(rates->lineEdit(), typed);
            QCOMPARE(rates->selectedIndex(), -1);
        }
        f.messages.boxes.clear();
        control<QPushButton>(*f.w, "cmdCom")->click();
        QCOMPARE(f.settingsOnDisk(), saved.toLatin1() + "\r\n");
        shows(saved.section(u',', 1));
    }

    void shortcutOpensTheDialog() {
        WindowFixture f;
        f.startWith(1, 9600);
        QToolButton* b = stripButton(*f.w);
        QVERIFY(b);
        QCOMPARE(b->accessibleName(), kButton);
        QCOMPARE(b->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QVERIFY(b->toolTip().contains(
            QKeySequence(Qt::CTRL | Qt::Key_L).toString(QKeySequence::NativeText)));
        f.w->show();
        QApplication::setActiveWindow(f.w.get());
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        QTest::keyClick(f.w.get(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(f.w->workbench()->window(kButton));
        // Beside the port's item, on its line, within the strip.
        const ui::StripLabel* port = f.w->strip()->label(StripItem::Port);
        QVERIFY(b->x() > port->geometry().right());
        QVERIFY(
            b->geometry().intersects(QRect(0, port->y(), f.w->strip()->width(), port->height())));
        QVERIFY(f.w->strip()->rect().contains(b->geometry()));
        auto* d = qobject_cast<ui::LineDialog*>(f.w->workbench()->window(kButton));
        QVERIFY(d);
        QTRY_VERIFY(d->isVisible());
        // The defaults, and no word of TCP on a serial port.
        QCOMPARE(d->parityBox()->currentData().toInt(), int('N'));
        QCOMPARE(d->stopBitsBox()->currentData().toInt(), 1);
        QVERIFY(d->tcpNote()->isHidden());
    }

    void roundTrip_data() {
        QTest::addColumn<char>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::newRow("odd, two stop bits") << 'O' << 2;
        QTest::newRow("even, one stop bit") << 'E' << 1;
        QTest::newRow("none, two stop bits") << 'N' << 2;
    }
    void roundTrip() {
        QFETCH(char, parity);
        QFETCH(int, stopBits);
        const QString expected = QStringLiteral("14400,%1,8,%2").arg(QChar(parity)).arg(stopBits);
        WindowFixture f;
        f.startWith(2, 14400);
        const QByteArray commSet = f.settingsOnDisk();
        QCOMPARE(f.comm.settings(), QStringLiteral("14400,N,8,1"));

        ui::LineDialog* d = openDialog(*f.w);
        QVERIFY(d);
        choose(*d, parity, stopBits);
        QVERIFY(f.messages.boxes.isEmpty());
        QVERIFY(!d->isVisible());
        // Applied at once, the rate kept.
        QCOMPARE(f.comm.settings(), expected);
        {
            const QSettings ini(iniPath(f.dir), QSettings::IniFormat);
            QCOMPARE(ini.value("line/parity").toString(), QString(QChar(parity)));
            QCOMPARE(ini.value("line/stopBits").toInt(), stopBits);
        }
        QCOMPARE(f.settingsOnDisk(), commSet);

        // 保存设置 keeps them and writes comm.set as ever: port and rate.
        control<QPushButton>(*f.w, "cmdCom")->click();
        QCOMPARE(f.comm.settings(), expected);
        QCOMPARE(f.settingsOnDisk(), commSet);

        // A new window opens the port with them and shows them in the dialog.
        FakeSerialControl comm;
        RecordingMessages messages;
        ui::FrmMain again(comm, messages, f.dir.path(), f.dir.path());
        again.load();
        QVERIFY(comm.portOpen());
        QCOMPARE(comm.settings(), expected);
        ui::LineDialog* d2 = openDialog(again);
        QVERIFY(d2);
        QCOMPARE(d2->parityBox()->currentData().toInt(), int(parity));
        QCOMPARE(d2->stopBitsBox()->currentData().toInt(), stopBits);
        QCOMPARE(f.settingsOnDisk(), commSet);
    }

    void unwritablePreferencesChangeNothing() {
        WindowFixture f;
        f.startWith(1, 9600);
        // A folder where the file would go: no preferences can be written.
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("sensortool.ini")));
        ui::LineDialog* d = openDialog(*f.w);
        QVERIFY(d);
        choose(*d, 'O', 2);
        QCOMPARE(f.messages.boxes.size(), 1);
        QVERIFY2(f.messages.boxes[0].text.contains(QStringLiteral("sensortool.ini")),
                 qPrintable(f.messages.boxes[0].text));
        // The line keeps what it had, the dialog stays open with the choice.
        QCOMPARE(f.comm.settings(), QStringLiteral("9600,N,8,1"));
        QCOMPARE(f.w->session().framing, commands::LineFraming{});
        QVERIFY(d->isVisible());
    }

    void malformedPreferencesReadAsTheDefault() {
        WindowFixture f;
        {
            QSettings ini(iniPath(f.dir), QSettings::IniFormat);
            ini.setValue("line/parity", "X");
            ini.setValue("line/stopBits", 3);
        }
        f.startWith(1, 9600);
        QCOMPARE(f.comm.settings(), QStringLiteral("9600,N,8,1"));
    }

    void ptyTakesOddParityAndTwoStopBits() {
        LiveWindow live;
        QString why;
        if (!live.start(kPinnedSensor, &why))
            QSKIP(qPrintable("no live window: " + why));
        const QString device = QDir(live.dir.path()).filePath(QStringLiteral("ports/COM1"));
        termios t{};
        QVERIFY(termiosOf(device, &t));
        QCOMPARE(t.c_cflag & (PARODD | CSTOPB), tcflag_t(0));

        ui::LineDialog* d = openDialog(*live.w);
        QVERIFY(d);
        // QSerialPort reads PARENB back, which the pty driver clears: even
        // parity is refused, told, and neither applied nor kept.
        choose(*d, 'E', 1);
        QCOMPARE(live.messages.boxes.size(), 1);
        QVERIFY2(live.messages.boxes[0].text.contains(QStringLiteral("9600,N,8,1")),
                 qPrintable(live.messages.boxes[0].text));
        QCOMPARE(live.comm->settings(), QStringLiteral("9600,N,8,1"));
        QVERIFY(!QSettings(iniPath(live.dir), QSettings::IniFormat).contains("line/parity"));
        QVERIFY(d->isVisible());
        live.messages.boxes.clear();

        choose(*d, 'O', 2);
        QVERIFY2(live.messages.boxes.isEmpty(), qPrintable(live.messages.texts().join(u'\n')));
        QCOMPARE(live.comm->settings(), QStringLiteral("9600,O,8,2"));
        QVERIFY(termiosOf(device, &t));
        // The Linux pty driver keeps PARODD and CSTOPB but clears PARENB.
        QCOMPARE(t.c_cflag & (PARODD | CSTOPB), tcflag_t(PARODD | CSTOPB));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));

        // The sensor still answers (a pty carries the bytes whatever the framing).
        control<QPushButton>(*live.w, "cmdOneM")->click();
        QTRY_COMPARE_WITH_TIMEOUT(live.values(), kPinnedValues, 5000);

        // The next start opens the port with them.
        live.w.reset();
        live.comm.reset();
        live.comm = std::make_unique<serial::CommControl>(serial::PortMap(live.dir.path()));
        live.w = std::make_unique<ui::FrmMain>(*live.comm, live.messages, live.dir.path(),
                                               live.dir.path());
        live.w->load();
        QVERIFY2(live.comm->portOpen(), qPrintable(live.comm->lastError()));
        QCOMPARE(live.comm->settings(), QStringLiteral("9600,O,8,2"));
        QVERIFY(termiosOf(device, &t));
        QCOMPARE(t.c_cflag & (PARODD | CSTOPB), tcflag_t(PARODD | CSTOPB));
    }

    void portOverTcpNamesItsUrl() {
        const quint16 port = refusedPort();
        QVERIFY(port != 0);
        TcpWindow t(QStringLiteral("tcp://127.0.0.1:%1").arg(port));
        QVERIFY(t.start());

        // The connection is refused: the strip names the URL, the reason and
        // that the window's rate has no effect.
        ui::StripLabel* item = t.w->strip()->label(StripItem::Port);
        const QString named = QStringLiteral("COM3 ") + t.url;
        QTRY_VERIFY2(item->text().startsWith(named + QStringLiteral(" 已断开，正在重试：")),
                     qPrintable(item->text()));
        QVERIFY2(item->text().contains(QStringLiteral("波特率列表")), qPrintable(item->text()));
        QVERIFY2(item->text().contains(t.comm.lastError()), qPrintable(item->text()));
        QVERIFY(!t.comm.lastError().isEmpty());
        QCOMPARE(item->toolTip(), item->text());
        QCOMPARE(item->accessibleName(), item->text());
        // The strip itself shows the URL and the reason, the note only in the tooltip.
        QVERIFY2(item->shownText().startsWith(named) &&
                     item->shownText().contains(t.comm.lastError()) &&
                     !item->shownText().contains(QStringLiteral("波特率列表")),
                 qPrintable(item->shownText()));

        // The port list's entry for COM3 names the URL.
        QVERIFY2(
            control<ui::ListBox>(*t.w, "Combo1")
                ->itemData(2, Qt::ToolTipRole)
                .toString()
                .contains(t.url),
            qPrintable(
                control<ui::ListBox>(*t.w, "Combo1")->itemData(2, Qt::ToolTipRole).toString()));

        // The dialog says its values have no effect here, and takes them anyway.
        ui::LineDialog* d = openDialog(*t.w);
        QVERIFY(d);
        QVERIFY(!d->tcpNote()->isHidden());
        QVERIFY(d->tcpNote()->text().contains(t.url));
        choose(*d, 'E', 2);
        QVERIFY(t.messages.boxes.isEmpty());
        QCOMPARE(t.comm.settings(), QStringLiteral("9600,E,8,2"));
        QCOMPARE(t.w->session().framing.stopBits, 2);
    }

    // The window's line over TCP through the module: a single query and a
    // poll at 50 ms go out and their replies come back.
    void windowPollsThroughTheTcpModule() {
        FakeDeviceServer device;
        QVERIFY(device.listen());
        QTemporaryDir elsewhere;
        TcpWindow t(device.url(),
                    serial::tcpModule({elsewhere.filePath(QStringLiteral("sensortool-tcp.so")),
                                       QStringLiteral(TCP_MODULE_PATH)}));
        QVERIFY(t.start());
        QVERIFY2(t.comm.portOpen(), qPrintable(t.comm.lastError()));
        ui::StripLabel* item = t.w->strip()->label(StripItem::Port);
        QTRY_COMPARE(item->shownText(), QStringLiteral("COM3 ") + t.url);

        control<QPushButton>(*t.w, "comDoOnce")->click();
        QTRY_COMPARE(control<QPlainTextEdit>(*t.w, "txtState")->toPlainText(),
                     QStringLiteral(" 01 03 08 12 34 FB E6 17 70 00 02 F9 32"));
        QCOMPARE(device.requests(), 1);

        control<QLineEdit>(*t.w, "txtTimerSet")->setText(QStringLiteral("50"));
        control<QPushButton>(*t.w, "cmdOneM")->click();
        QTRY_VERIFY(device.requests() >= 6);
        control<QPushButton>(*t.w, "cmdStopOnce")->click();
        QTRY_COMPARE(control<QLabel>(*t.w, "lblErrCounter")->text(),
                     control<QLabel>(*t.w, "lblCounter")->text());
        QVERIFY(control<QLabel>(*t.w, "lblCounter")->text().toInt() >= 5);
        QCOMPARE(t.messages.texts(), QStringList{});
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(maps.readAll().contains(TCP_MODULE_PATH));
    }

    // The TCP transport's module missing: the port item says so, on the
    // strip and in its tooltip, naming the place tried, and nothing connects.
    void missingTcpModuleIsToldOnTheStrip() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir elsewhere;
        const QString missing = elsewhere.filePath(QStringLiteral("sensortool-tcp.so"));
        TcpWindow t(QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()),
                    serial::tcpModule({missing}));
        QVERIFY(t.start());
        QVERIFY(!t.comm.portOpen());
        const QString error = t.comm.lastError();
        QVERIFY2(error.startsWith(QStringLiteral("COM3: the TCP transport cannot be loaded: ")) &&
                     error.contains(missing),
                 qPrintable(error));
        ui::StripLabel* item = t.w->strip()->label(StripItem::Port);
        const QString told = QStringLiteral("COM3 %1 未打开：%2").arg(t.url, error);
        QTRY_COMPARE(item->shownText(), told);
        QVERIFY2(item->toolTip().startsWith(told), qPrintable(item->toolTip()));
        // No box: the strip tells it, as any port that does not open.
        QCOMPARE(t.messages.texts(), QStringList{});
        QVERIFY(!server.hasPendingConnections());
    }

    void openPortOverTcpShowsItsUrlInPlaceOfTheRate() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TcpWindow t(QStringLiteral("rtu+tcp://127.0.0.1:%1").arg(server.serverPort()));
        QVERIFY(t.start());
        QTRY_VERIFY(server.hasPendingConnections());

        ui::StripLabel* item = t.w->strip()->label(StripItem::Port);
        const QString named = QStringLiteral("COM3 ") + t.url;
        QTRY_COMPARE(item->shownText(), named);
        QVERIFY2(item->text().startsWith(named + QStringLiteral(" 已打开")),
                 qPrintable(item->text()));
        QVERIFY2(item->text().contains(QStringLiteral("波特率列表")), qPrintable(item->text()));
        QVERIFY2(!item->text().contains(QStringLiteral("9600")), qPrintable(item->text()));
        QCOMPARE(item->accessibleName(), item->text());
    }
};

QTEST_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
