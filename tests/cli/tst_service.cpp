// SPDX-License-Identifier: GPL-3.0-or-later
// The polling service: the template unit as systemd-analyze verifies it, and
// its ExecStart run with a bus's file against sensorsim on a pseudo-terminal
// and a NOTIFY_SOCKET of the test's own: ready once, a watchdog ping each
// round, stopping at the end.
#include "clirun.h"

#include <cstring>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifndef SOURCE_DIR
#error "SOURCE_DIR must name the source tree"
#endif

namespace {

const QString kUnit = QStringLiteral(SOURCE_DIR "/packaging/systemd/sensortool-poll@.service");
constexpr int kWaitMs = 20000;

QString unitText() {
    QFile f(kUnit);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A datagram socket of the test's own, as the service manager's: every
// message sent to it, in order.
class NotifySocket {
public:
    // `name` a path, or an abstract name starting with "@".
    explicit NotifySocket(const QByteArray& name) : m_name(name) {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        if (name.startsWith('@'))
            a.sun_path[0] = '\0';
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                                   static_cast<std::size_t>(name.size()));
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), length) == 0;
        if (m_bound) {
            m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { take(); });
        }
    }
    ~NotifySocket() {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool bound() const { return m_bound; }
    const QByteArray& name() const { return m_name; }
    const QList<QByteArray>& messages() const { return m_messages; }
    int count(const QByteArray& message) const {
        return static_cast<int>(m_messages.count(message));
    }

private:
    void take() {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(m_fd, buffer, sizeof buffer, 0)) >= 0;)
            m_messages.append(QByteArray(buffer, static_cast<qsizetype>(n)));
    }

    QByteArray m_name;
    int m_fd = -1;
    bool m_bound = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<QByteArray> m_messages;
};

} // namespace

class TestService : public QObject {
    Q_OBJECT

private slots:
    // As installed but for the program's place: no error and no warning.
    void unitVerifies() {
        const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed on this machine: the unit cannot be verified");
        QString text = unitText();
        QVERIFY(text.contains("ExecStart=/usr/bin/sensortool-cli "));
        text.replace("/usr/bin/sensortool-cli", kCli);
        QTemporaryDir dir;
        QFile unit(dir.filePath("sensortool-poll@bus1.service"));
        QVERIFY(unit.open(QIODevice::WriteOnly));
        unit.write(text.toUtf8());
        unit.close();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(analyze, {"verify", "--man=no", unit.fileName()});
        QVERIFY(p.waitForFinished(kWaitMs));
        const QString said = QString::fromUtf8(p.readAll());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
    }

    void execStartPingsTheWatchdog_data() {
        QTest::addColumn<QByteArray>("socket"); // "" for a path in the test's folder
        QTest::newRow("path") << QByteArray();
        QTest::newRow("abstract") << QByteArray("@sensortool-test-%1");
    }

    // The unit's own command line, %i a bus's file: it polls, says ready,
    // pings each round and says it stops when systemd stops it (SIGTERM).
    void execStartPingsTheWatchdog() {
        QFETCH(QByteArray, socket);
        QTemporaryDir dir;
        SimProcess sim(dir.path(), 1, {"--stations", "3,5", "--values", "1234,25.3,45.6,3.2"});
        QVERIFY(sim.isRunning());
        QFile conf(dir.filePath("bus1.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("port = %1\naddr = 3,5\ntimeout = 300\ninterval = 100\n")
                       .arg(dir.filePath("ports/COM1"))
                       .toUtf8());
        conf.close();

        QString execStart;
        for (const QString& l : unitText().split('\n'))
            if (l.startsWith("ExecStart="))
                execStart = l.mid(10);
        QStringList words = execStart.split(' ', Qt::SkipEmptyParts);
        QVERIFY2(words.size() > 1 && words.first() == "/usr/bin/sensortool-cli",
                 qPrintable(execStart));
        words.replaceInStrings("/etc/sensortool/%i.conf", conf.fileName());
        QVERIFY(words.contains(conf.fileName()));

        NotifySocket notify(socket.isEmpty() ? QFile::encodeName(dir.filePath("notify"))
                                             : socket.replace("%1", QByteArray::number(getpid())));
        QVERIFY(notify.bound());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NOTIFY_SOCKET", QString::fromUtf8(notify.name()));
        QProcess service;
        endWithTest(service);
        service.setProcessEnvironment(env);
        service.start(kCli, words.mid(1));
        QVERIFY(service.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(notify.count("WATCHDOG=1") >= 3, kWaitMs);
        QCOMPARE(notify.messages().first(), QByteArray("READY=1"));
        QCOMPARE(notify.count("READY=1"), 1);

        service.terminate();
        const Run r = finish(service);
        QCOMPARE(r.code, 0);
        QTRY_COMPARE_WITH_TIMEOUT(notify.messages().last(), QByteArray("STOPPING=1"), kWaitMs);
        // A ping a round: as many as rounds polled both stations.
        QVERIFY2(lines(r.out).size() >= 2 * notify.count("WATCHDOG=1"), qPrintable(r.out));
        QVERIFY2(r.out.contains("25.3"), qPrintable(r.out));
    }
};

QTEST_MAIN(TestService)
#include "tst_service.moc"
