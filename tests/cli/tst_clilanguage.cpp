// SPDX-License-Identifier: GPL-3.0-or-later
// The language of sensortool-cli: --lang, else the locale, for every line it
// says, the shared libraries' reasons included.
#include "clirun.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

enum class Lang { English, Chinese };

// A CJK ideograph or a full-width punctuation mark.
bool hasCjk(const QString& line) {
    return std::any_of(line.begin(), line.end(), [](QChar c) {
        return (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) ||
               (c.unicode() >= 0x3000 && c.unicode() <= 0x303F) ||
               (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
    });
}

// The environment of a terminal with these locale variables and no others.
QProcessEnvironment localeEnvironment(const QStringList& settings) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"})
        env.remove(QString::fromLatin1(name));
    for (const QString& s : settings)
        env.insert(s.section(u'=', 0, 0), s.section(u'=', 1));
    return env;
}

enum class Case { RefusedValue, PortWithoutEntry, Help, UsageError };

} // namespace

Q_DECLARE_METATYPE(Lang)
Q_DECLARE_METATYPE(Case)

class TestCliLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // A program folder with an empty ports/: COM9 stands for no device.
        QVERIFY(QFile::copy(kCli, program()));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("ports")));
    }

    // Every line in one language: English without a single CJK character,
    // Chinese with the message's Chinese on each line a person reads.
    void everyLineInTheRunsLanguage_data() {
        QTest::addColumn<QStringList>("locale");
        QTest::addColumn<QStringList>("lang"); // --lang and its value, or nothing
        QTest::addColumn<Lang>("expected");
        QTest::addColumn<Case>("what");
        const struct {
            const char* name;
            QStringList locale;
            QStringList lang;
            Lang expected;
        } terminals[] = {
            {"LANG=en_US.UTF-8", {"LANG=en_US.UTF-8"}, {}, Lang::English},
            {"LANG=zh_CN.UTF-8", {"LANG=zh_CN.UTF-8"}, {}, Lang::Chinese},
            {"LC_ALL=C", {"LC_ALL=C", "LANG=zh_CN.UTF-8"}, {}, Lang::English},
            {"--lang en, LANG=zh_CN.UTF-8", {"LANG=zh_CN.UTF-8"}, {"--lang", "en"}, Lang::English},
            {"--lang zh, LANG=C", {"LANG=C"}, {"--lang=zh"}, Lang::Chinese},
        };
        const struct {
            const char* name;
            Case what;
        } cases[] = {
            {"param set 1 7", Case::RefusedValue},
            {"COM9 without entry", Case::PortWithoutEntry},
            {"--help", Case::Help},
            {"--frobnicate", Case::UsageError},
        };
        for (const auto& t : terminals)
            for (const auto& c : cases)
                QTest::addRow("%s: %s", t.name, c.name)
                    << t.locale << t.lang << t.expected << c.what;
    }
    void everyLineInTheRunsLanguage() {
        QFETCH(QStringList, locale);
        QFETCH(QStringList, lang);
        QFETCH(Lang, expected);
        QFETCH(Case, what);
        QStringList args = lang;
        int exitCode = 2;
        switch (what) {
        case Case::RefusedValue:
            args << "--port" << m_dir.filePath("ports/COM1") << "param"
                 << "set"
                 << "1"
                 << "7";
            break;
        case Case::PortWithoutEntry:
            args << "--port"
                 << "COM9"
                 << "read";
            exitCode = 3;
            break;
        case Case::Help:
            args << "--help";
            exitCode = 0;
            break;
        case Case::UsageError:
            args << "--frobnicate"
                 << "read";
            break;
        }
        const Run r = runCli(args, program(), localeEnvironment(locale));
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.code, exitCode);
        QStringList said = lines(what == Case::Help ? r.out : r.err);
        if (what == Case::Help)
            said = said.mid(0, 3); // the usage and the description
        QVERIFY2(!said.isEmpty(), qPrintable(r.out + r.err));
        for (const QString& line : said)
            QVERIFY2(hasCjk(line) == (expected == Lang::Chinese), qPrintable(line));

        // What each case says, in its language.
        const QString first = said.front();
        const bool zh = expected == Lang::Chinese;
        switch (what) {
        case Case::RefusedValue:
            // The refusal, and the range the device documents.
            QVERIFY2(
                first.contains(zh ? u"你输入的值有误!" : u"The value you entered is not valid!"),
                qPrintable(first));
            QVERIFY2(first.contains(zh ? u"量程缩放系数 0.2\u20135.0"
                                       : u"range scaling coefficient 0.2\u20135.0"),
                     qPrintable(first));
            break;
        case Case::PortWithoutEntry:
            QVERIFY2(first.contains(zh ? u"无法打开 COM9：COM9 没有对应的串口设备 (ports/ "
                                         u"文件夹中没有此项)"
                                       : u"cannot open COM9: COM9 stands for no serial device (no "
                                         u"entry in ports/)"),
                     qPrintable(first));
            break;
        case Case::Help:
            QVERIFY2(first.startsWith(zh ? u"用法：sensortool-cli" : u"Usage: sensortool-cli"),
                     qPrintable(first));
            QVERIFY(r.out.contains(u"--lang zh|en"));
            break;
        case Case::UsageError:
            QVERIFY2(
                first.contains(zh ? u"未知选项 '--frobnicate'" : u"unknown option '--frobnicate'"),
                qPrintable(first));
            QCOMPARE(said.size(), 2); // and where to look
            break;
        }
    }

    // A language of neither kind is a usage error that names the two.
    void otherLanguagesAreRefused_data() {
        QTest::addColumn<QStringList>("lang");
        QTest::newRow("--lang xx") << QStringList{"--lang", "xx"};
        QTest::newRow("--lang=zh_CN") << QStringList{"--lang=zh_CN"};
        QTest::newRow("--lang without value") << QStringList{"--lang"};
    }
    void otherLanguagesAreRefused() {
        QFETCH(QStringList, lang);
        const Run r =
            runCli(lang + QStringList{"ports"}, program(), localeEnvironment({"LANG=en_US.UTF-8"}));
        QCOMPARE(r.code, 2);
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY2(r.err.startsWith(u"sensortool-cli: --lang"), qPrintable(r.err));
        if (lang.size() == 2 || lang.front().contains(u'='))
            QVERIFY2(r.err.contains(u"neither zh nor en"), qPrintable(r.err));
    }

    // JSON carries the same keys and words in either language; only the
    // text lines are translated.
    void jsonKeepsItsWords() {
        QStringList outputs;
        for (const char* code : {"en", "zh"}) {
            const Run r = runCli({"--lang", code, "--json", "ports"}, program());
            QCOMPARE(r.code, 0);
            outputs << r.out;
        }
        QVERIFY(!outputs[0].isEmpty());
        // The reasons come from the shared texts and follow the language.
        const QJsonObject en = jsonLine(lines(outputs[0]).front());
        const QJsonObject zh = jsonLine(lines(outputs[1]).front());
        QCOMPARE(zh.keys(), en.keys());
        QCOMPARE(zh["port"], en["port"]);
        QCOMPARE(zh["opens"], en["opens"]);
        QCOMPARE(en["reason"].toString(),
                 QString("COM1 stands for no serial device (no entry in ports/)"));
        QCOMPARE(zh["reason"].toString(),
                 QString("COM1 没有对应的串口设备 (ports/ 文件夹中没有此项)"));
    }

private:
    QString program() const { return m_dir.filePath(QStringLiteral("sensortool-cli")); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestCliLanguage)
#include "tst_clilanguage.moc"
