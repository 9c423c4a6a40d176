/*
 * Plays a serial device on a pseudo-terminal: bytes written to the master arrive at the slave path
 * the tool opens, and read() collects what the tool sends.
 */
#include "ptypair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        // Both stay -1 on failure, so isValid() is false and the other methods do nothing.
        m_master = m_slave = -1;
        return;
    }
    termios t{};
    tcgetattr(m_slave, &t);
    // Raw mode keeps the terminal from echoing bytes or translating line ends in binary frames.
    cfmakeraw(&t);
    tcsetattr(m_slave, TCSANOW, &t);
    // Non-blocking, so read() can find the line empty and go on to its time check.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_path = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair() {
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyPair::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n > 0)
            done += n;
        else
            break;
    }
}

QByteArray PtyPair::read(int atLeast, int timeoutMs) {
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (m_master >= 0) {
        char buf[512];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, n);
            continue;
        }
        // Checked only once the line is drained, so more than atLeast bytes may come back, or
        // fewer after the timeout.
        if (got.size() >= atLeast || clock.elapsed() >= timeoutMs)
            break;
        // QSerialPort writes from the event loop, so keep it turning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 5);
    }
    return got;
}

void PtyPair::closeMaster() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
