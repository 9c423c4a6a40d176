// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up's time zone: the C library's own default named when TZ is
// unset, a zone the user set (even an empty one, which means UTC) left alone.
#include "platform/startup.h"

#include <optional>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestEnvironment : public QObject {
    Q_OBJECT
private slots:
    void timeZone_data() {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("unset") << std::optional<QByteArray>() << QByteArray(":/etc/localtime");
        QTest::newRow("a zone") << std::optional<QByteArray>("Asia/Shanghai")
                                << QByteArray("Asia/Shanghai");
        QTest::newRow("empty") << std::optional<QByteArray>("") << QByteArray("");
    }

    void timeZone() {
#ifndef Q_OS_LINUX
        QSKIP("the zone is named on Linux only");
#endif
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QByteArray, after);
        if (before)
            qputenv("TZ", *before);
        else
            qunsetenv("TZ");
        platform::prepareEnvironment();
        QVERIFY(qEnvironmentVariableIsSet("TZ"));
        QCOMPARE(qgetenv("TZ"), after);
    }
};

QTEST_GUILESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
