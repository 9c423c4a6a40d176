// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers under a locale whose decimal separator is a comma. The program runs
// under the environment's locale (QCoreApplication calls setlocale), so the
// number reader and the value texts must not follow it. CTest starts this
// suite with LC_ALL=de_DE.UTF-8; the test sets the locale again itself.
#include "commands/parameters.h"
#include "core/numbers.h"
#include "core/reply.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <QLocale>
#include <QTest>

class TestLocale : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests. A skip here skips the whole suite, so a machine without
    // the locale does not report passes that prove nothing.
    void initTestCase() {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8") || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("the de_DE.UTF-8 locale is not available (scripts/setup generates it)");
        // Qt keeps its own default locale apart from the C library's, so both have to be set.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The locale really bites: the C library reads "1.5" as 1 now.
        QCOMPARE(std::strcmp(std::localeconv()->decimal_point, ","), 0);
        // strtod stops at the point, which is no separator in this locale. A number reader built
        // on it would fail the rows below.
        QCOMPARE(std::strtod("1.5", nullptr), 1.0);
        QCOMPARE(QLocale().toString(1.5), QString("1,5"));
    }

    void numberReader_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("1.5") << "1.5" << true << 1.5;
        QTest::newRow("0.5") << "0.5" << true << 0.5;
        QTest::newRow("-0.25") << "-0.25" << true << -0.25;
        QTest::newRow(".5") << ".5" << true << 0.5;
        QTest::newRow("+6.5535") << " +6.5535 " << true << 6.5535;
        QTest::newRow("12") << "12" << true << 12.0;
        QTest::newRow("the locale's 1,5 is no number") << "1,5" << false << 0.0;
    }
    void numberReader() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const auto n = core::parseNumber(text);
        QCOMPARE(n.has_value(), isNumber);
        // Without a number there is nothing to dereference; the value column is then only a
        // filler.
        if (isNumber)
            QCOMPARE(*n, value);
    }

    void parameterEntries_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // Coefficients are stored as ten-thousandths: 1.5 * 10000 = 15000 = 0x3A98. Read as 1, it
        // would give 10000.
        QTest::newRow("coefficient 1.5 is 3A 98") << 0 << "1.5" << 0x3A98;
        QTest::newRow("coefficient 0.5") << 0 << "0.5" << 5000;
        // Negative coefficients are stored in 16-bit two's complement: -5000 becomes 60536.
        QTest::newRow("coefficient -0.5") << 0 << "-0.5" << 65536 - 5000;
        QTest::newRow("mode 2.5 to even") << 1 << "2.5" << 2;
        QTest::newRow("interval 1.6") << 2 << "1.6" << 2;
    }
    void parameterEntries() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto v = commands::parameterRegisterValue(index, text);
        QVERIFY(v);
        QCOMPARE(int(*v), value);
    }

    void valueTexts() {
        // 0x09E2 is 2530 hundredths; the trailing zero is dropped, giving 25.3.
        QCOMPARE(core::formatMeasurement(1, 0x09E2), QString("25.3"));
        QCOMPARE(core::formatMeasurement(1, 0x04D2), QString("12.34"));
        // 0xFBE6 is 64486, or -1050 as a signed value. This negative text keeps its second
        // decimal.
        QCOMPARE(core::formatMeasurement(2, 0xFBE6), QString("-10.50"));
        QCOMPARE(core::formatMeasurement(0, 0x1234), QString("4660"));
        QCOMPARE(core::formatParameter(0, 15000), QString("1.5000"));
        // Parameter texts read the register as unsigned and with four decimals, so 65535 is 6.5535
        // and not a small negative number.
        QCOMPARE(core::formatParameter(0, 65535), QString("6.5535"));
        QCOMPARE(core::formatParameter(2, 10000), QString("10000"));
    }
};

QTEST_GUILESS_MAIN(TestLocale)
#include "tst_locale.moc"
