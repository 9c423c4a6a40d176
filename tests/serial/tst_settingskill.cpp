// A save killed at any moment leaves comm.set whole: the old line or the new
// one, never a torn or empty file.
#include "serial/settingsfile.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsKill : public QObject {
    Q_OBJECT
private slots:
    void killedSaveNeverTearsTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("comm.set");
        QString error;
        QVERIFY(serial::writeSettingsFile(path, 3, 9600, &error));
        QRandomGenerator rng(20261231);
        for (int i = 0; i < 40; ++i) {
            QProcess writer;
            writer.start(QStringLiteral(SETTINGS_WRITER_PATH), {path});
            QVERIFY(writer.waitForReadyRead(5000));
            // Let it save for a random while, then kill it wherever it is.
            QTest::qWait(static_cast<int>(rng.bounded(1, 25)));
            writer.kill();
            QVERIFY(writer.waitForFinished(5000));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray content = f.readAll();
            QVERIFY2(content == "3,9600\r\n" || content == "16,19200\r\n", content.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsKill)
#include "tst_settingskill.moc"
