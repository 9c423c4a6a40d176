// SPDX-License-Identifier: GPL-3.0-or-later
// A test hook preloaded into the real program (LD_PRELOAD), never linked
// into it: it lets a test press a strip button of the running window and see
// what came of it, on any platform plugin (offscreen too). Any button of the
// window can be named, the strip's and the window's own.
//
// On stdout, one line each:
//   hook: ready              the button named by STRIP_CLICK_HOOK_BUTTON is on screen
//   hook: window CLASS       a window of that objectName (STRIP_CLICK_HOOK_WINDOW) is shown
//   hook: message TEXT       a message box with TEXT (newlines as \n), closed at once
// From stdin, one line each:
//   click                    clicks the button
#include <cstdio>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("hook: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Hook : public QObject {
public:
    Hook()
        : m_buttonText(qEnvironmentVariable("STRIP_CLICK_HOOK_BUTTON")),
          m_windowName(qEnvironmentVariable("STRIP_CLICK_HOOK_WINDOW")),
          m_stdin(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&m_stdin, &QSocketNotifier::activated, this, &Hook::readCommands);
        connect(&m_look, &QTimer::timeout, this, &Hook::look);
        m_look.start(20);
    }

private:
    void look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                say(QStringLiteral("message ") + box->text().replace(u'\n', QStringLiteral("\\n")));
                box->done(QMessageBox::Ok);
            } else if (!m_windowShown && !m_windowName.isEmpty() &&
                       w->objectName() == m_windowName) {
                m_windowShown = true;
                say(QStringLiteral("window ") + QString::fromLatin1(w->metaObject()->className()));
            } else if (!m_button) {
                for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                    if (b->text() == m_buttonText && b->isVisible()) {
                        m_button = b;
                        say(QStringLiteral("ready"));
                    }
            }
        }
    }

    void readCommands() {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_stdin.setEnabled(false);
            return;
        }
        m_pending += QByteArray(buffer, int(n));
        for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
            const QByteArray command = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            if (command == "click" && m_button)
                m_button->click();
            else
                say(QStringLiteral("cannot %1").arg(QString::fromUtf8(command)));
        }
    }

    const QString m_buttonText;
    const QString m_windowName;
    QSocketNotifier m_stdin;
    QTimer m_look;
    QPointer<QAbstractButton> m_button;
    bool m_windowShown = false;
    QByteArray m_pending;
};

void startHook() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        (new Hook)->setParent(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startHook)
