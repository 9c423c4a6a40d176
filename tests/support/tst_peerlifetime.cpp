// SPDX-License-Identifier: GPL-3.0-or-later
// The peers a test starts end with the test: a helper that starts one the
// usual way is killed with SIGKILL, and its simulator or broker goes too, the
// simulator after removing its link as at any other end.
#include "peerlifetime.h"

#include <csignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef PEER_STARTER_PATH
#error "PEER_STARTER_PATH must name the helper that starts a peer"
#endif

namespace {

// When the process pid started, in clock ticks since boot (field 22 of
// /proc/PID/stat); empty once it is gone or a zombie nobody reaped yet.
QByteArray runningSince(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return {};
    return fields[19];
}

} // namespace

class TestPeerLifetime : public QObject {
    Q_OBJECT
private slots:
    void peerEndsWithItsStarter_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("linked");
        QTest::newRow("sensorsim through SimProcess") << "sim" << true;
        QTest::newRow("sensorsim on its own") << "plain-sim" << true;
        QTest::newRow("mosquitto through MqttBroker") << "broker" << false;
    }
    void peerEndsWithItsStarter() {
        QFETCH(QString, kind);
        QFETCH(bool, linked);
#ifndef __linux__
        QSKIP("only Linux tells a child that its parent ended");
#endif
        QTemporaryDir dir;
        QProcess starter;
        endWithTest(starter);
        starter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        starter.start(QStringLiteral(PEER_STARTER_PATH), {kind, dir.path()});
        QVERIFY(starter.waitForStarted());
        while (!starter.canReadLine() && starter.waitForReadyRead(15000)) {
        }
        const QByteArray said = starter.readLine().trimmed();
        QVERIFY2(said.startsWith("pid "), said.constData());
        const qint64 peer = said.mid(4).toLongLong();
        const QByteArray since = runningSince(peer);
        QVERIFY(!since.isEmpty());
        const QString link = dir.filePath(QStringLiteral("ports/COM1"));
        QCOMPARE(QFileInfo(link).isSymLink(), linked);

        QCOMPARE(::kill(static_cast<pid_t>(starter.processId()), SIGKILL), 0);
        QVERIFY(starter.waitForFinished());
        QCOMPARE(starter.exitStatus(), QProcess::CrashExit);
        // Gone, or (pid reused) another process by now.
        QTRY_VERIFY_WITH_TIMEOUT(runningSince(peer) != since, 5000);
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestPeerLifetime)
#include "tst_peerlifetime.moc"
