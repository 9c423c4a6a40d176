// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning journal across runs of the command line: the address
// change of one run, a parameter write of the next and the record of a third
// hold together, as the commissioning script in docs/cli.md runs them. The
// tool runs as a portable copy in the sensor's folder, so the journal is that
// folder's own.
#include "clirun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

namespace {

bool copyTo(const QString& from, const QString& to) {
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(from));
}

} // namespace

class TestCliJournal : public QObject {
    Q_OBJECT

private slots:
    void recordTakesTheChangeOfAnEarlierRun() {
        Bench b({"--address", "7", "--values", "812,25.1,45.6,3.2"});
        QVERIFY(b.ok());
        const QString cli = b.path("sensortool-cli");
        QVERIFY(copyTo(kCli, cli));
        const auto run = [&](const QStringList& args) {
            return runCli(QStringList{"--port", "COM1", "--timeout", "300"} + args, cli);
        };

        Run r = run({"--addr", "7", "address", "set", "20"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = run({"--addr", "20", "param", "set", "3", "10"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString file = b.path("sensor20.json");
        r = run({"--addr", "20", "record", file});
        QVERIFY2(r.code == 0, qPrintable(r.err));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(o["address"].toInt(), 20);
        QCOMPARE(o["previous_address"].toInt(-1), 7);
        QCOMPARE(o["address_change_verified"].toBool(false), true);
        // The device's history before this record: its change, then the write.
        const QJsonArray history = o["history"].toArray();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0]["event"].toString(), "address_change");
        QCOMPARE(history[0]["from"].toInt(), 7);
        QCOMPARE(history[0]["program"].toString(), "sensortool-cli");
        QCOMPARE(history[1]["event"].toString(), "parameter_write");
        QCOMPARE(history[1]["written"].toInt(), 10);
        QCOMPARE(history[1]["read_back"].toInt(), 10);

        // The journal command shows all three, the record last; the device at
        // 20 has them all, and nothing is at 7 after it left.
        r = runCli({"--json", "--addr", "20", "journal"}, cli);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList l = lines(r.out);
        QCOMPARE(l.size(), 3);
        QCOMPARE(jsonLine(l[2])["event"].toString(), "record");
        QCOMPARE(jsonLine(l[2])["file"].toString(), QFileInfo(file).absoluteFilePath());
        r = runCli({"--addr", "7", "journal"}, cli);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
        r = runCli({"journal"}, cli);
        QCOMPARE(r.code, 0);
        l = lines(r.out);
        QCOMPARE(l.size(), 3);
        QVERIFY2(l[0].endsWith(u"  sensortool-cli  COM1  address 7 -> 20, verified"),
                 qPrintable(l[0]));
    }

    // A torn last line (a run cut off while it wrote) and a hostile one are
    // skipped and counted; the rest of the journal still serves.
    void damagedLinesAreSkipped() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString cli = dir.filePath("sensortool-cli");
        QVERIFY(copyTo(kCli, cli));
        QFile j(dir.filePath("journal.jsonl"));
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write("{\"event\":\"address_change\",\"time\":\"2027-01-04T10:00:00.000\","
                "\"program\":\"sensortool\",\"port\":\"COM1\",\"address\":20,\"from\":7,"
                "\"verified\":true}\n"
                "{\"event\":\"address_change\",\"address\":\"\\u0000\"}\n"
                "{\"event\":\"record\",\"time\":\"2027-01-04T");
        j.close();
        const Run r = runCli({"--json", "journal"}, cli);
        QCOMPARE(r.code, 0);
        QCOMPARE(lines(r.out).size(), 1);
        QCOMPARE(jsonLine(r.out)["from"].toInt(), 7);
        QVERIFY2(r.err.contains(u"2 damaged line(s)"), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliJournal)
#include "tst_clijournal.moc"
