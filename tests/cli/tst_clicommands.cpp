// SPDX-License-Identifier: GPL-3.0-or-later
// The commands the command line names are the commands it takes: the list an
// unknown command is answered with, in either language, and each name of it
// reaching that command's own options.
#include "clirun.h"

#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

// The arguments each command needs before its options.
const QMap<QString, QStringList> kPositionals = {
    {"address get", {}},   {"address set", {"5"}},         {"journal", {}}, {"listen", {}},
    {"param get", {"1"}},  {"param set", {"1", "1"}},      {"poll", {}},    {"ports", {}},
    {"read", {}},          {"record", {"r.json"}},         {"scan", {}},    {"regs read", {}},
    {"regs write", {"1"}}, {"raw", {"01 03 00 00 00 01"}},
};

// "ports, read, param get|set" as the commands it names, verbs apart.
QStringList commandsOf(const QString& list, const QString& separator) {
    QStringList named;
    for (const QString& item : list.split(separator)) {
        const qsizetype space = item.indexOf(u' ');
        if (space < 0) {
            named << item;
            continue;
        }
        for (const QString& verb : item.mid(space + 1).split(u'|'))
            named << item.left(space + 1) + verb;
    }
    return named;
}

} // namespace

class TestCliCommands : public QObject {
    Q_OBJECT
private slots:
    void unknownCommandNamesTheCommandsTaken_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("separator");
        QTest::newRow("en") << "en"
                            << R"(\(the commands: (.*)\)$)"
                            << ", ";
        QTest::newRow("zh") << "zh"
                            << "（可用的命令：(.*)）$"
                            << "、";
    }
    void unknownCommandNamesTheCommandsTaken() {
        QFETCH(QString, lang);
        QFETCH(QString, list);
        QFETCH(QString, separator);
        const Run unknown = runCli({"--lang", lang, "fly"});
        QCOMPARE(unknown.code, 2);
        const QRegularExpressionMatch m =
            QRegularExpression(list, QRegularExpression::MultilineOption).match(unknown.err);
        QVERIFY2(m.hasMatch(), qPrintable(unknown.err));
        const QStringList named = commandsOf(m.captured(1), separator);
        QStringList sorted = named;
        sorted.sort();
        QCOMPARE(sorted, kPositionals.keys());
        // Each is taken as a command: what is refused is an option it does not have.
        for (const QString& name : named) {
            const QStringList args = QStringList{"--lang", "en"} + name.split(u' ') +
                                     kPositionals[name] + QStringList{"--no-such-option"};
            const Run r = runCli(args);
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains(u"unknown option '--no-such-option' for this command"),
                     qPrintable(name + QStringLiteral(": ") + r.err));
        }
    }

    // The help lists the commands in the order the refusal names them.
    void helpListsTheCommandsInTheirOrder() {
        const Run unknown = runCli({"--lang", "en", "fly"});
        const QRegularExpressionMatch m =
            QRegularExpression(R"(\(the commands: (.*)\)$)", QRegularExpression::MultilineOption)
                .match(unknown.err);
        QVERIFY2(m.hasMatch(), qPrintable(unknown.err));
        const Run help = runCli({"--lang", "en", "--help"});
        QCOMPARE(help.code, 0);
        qsizetype at = help.out.indexOf(u"\nCommands:\n");
        QVERIFY(at > 0);
        for (const QString& name : commandsOf(m.captured(1), QStringLiteral(", "))) {
            const qsizetype next = help.out.indexOf(QStringLiteral("\n  ") + name + u' ', at);
            QVERIFY2(next > at, qPrintable(name));
            at = next;
        }
    }
};

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_clicommands.moc"
