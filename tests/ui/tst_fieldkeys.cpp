// SPDX-License-Identifier: GPL-3.0-or-later
// The window's keys under X11's key bindings, on an X server of the test's
// own (Xvfb): a text field there claims Ctrl+U to delete its line, and a
// shortcut of the strip still wins with the field focused, while the field
// keeps its other editing keys.
#include "control.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An Xvfb that ends with the test; its display, or nothing without one.
class XServer {
public:
    XServer() {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const pid_t test = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != test)
                ::_exit(127);
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "1280x1024x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // Xvfb writes its display number once it takes clients.
        std::string number;
        pollfd pf{ready[0], POLLIN, 0};
        char c = 0;
        while (m_pid > 0 && ::poll(&pf, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (c == '\n' && !number.empty())
            m_display = ":" + number;
    }
    ~XServer() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    const std::optional<std::string>& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::optional<std::string> m_display;
};

} // namespace

class TestFieldKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("no X server (Xvfb) to run on");
        // The bindings that made the field take the strip's keys.
        QVERIFY(QKeySequence::keyBindings(QKeySequence::DeleteCompleteLine)
                    .contains(QKeySequence(Qt::CTRL | Qt::Key_U)));
    }
    void init() { f = std::make_unique<WindowFixture>(); }
    void cleanup() { f.reset(); }

    // Ctrl+U in the address field opens the bus view, where the field took
    // it to delete its line. The text stays.
    void stripShortcutWinsOverTheFocusedField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("opens");
        QTest::newRow("Ctrl+U, address") << "txtStationID" << int(Qt::Key_U) << "总线轮询";
        QTest::newRow("Ctrl+U, command") << "txtCommand" << int(Qt::Key_U) << "总线轮询";
    }
    void stripShortcutWinsOverTheFocusedField() {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, opens);
        ui::Workbench& bench = *f->w->workbench();
        f->w->show();
        f->w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->w.get()));
        auto* box = control<QLineEdit>(*f->w, qPrintable(field));
        box->setText("12");
        box->setCursorPosition(1);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(!bench.window(opens));
        QTest::keyClick(box, Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(bench.window(opens));
        QCOMPARE(box->text(), QString("12"));
    }

    // Keys the strip does not use still edit the field: X11's Ctrl+K deletes
    // to the end of the line, Ctrl+A goes to its start.
    void fieldKeepsItsOtherEditingKeys() {
        f->w->show();
        f->w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->w.get()));
        auto* box = control<QLineEdit>(*f->w, "txtStationID");
        box->setText("123");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->setCursorPosition(1);
        QTest::keyClick(box, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(box->text(), QString("1"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString());
    }
};

int main(int argc, char** argv) {
    // The X server comes before the application, which connects to it.
    const XServer server;
    if (server.display()) {
        qputenv("DISPLAY", QByteArray::fromStdString(*server.display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        std::fputs("tst_fieldkeys: no Xvfb: the cases are skipped\n", stderr);
    }
    QApplication app(argc, argv);
    TestFieldKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fieldkeys.moc"
