// SPDX-License-Identifier: GPL-3.0-or-later
// The channel table against a worked reply of the device: each channel's
// register as its value box shows it, with its unit, its key and its names in
// both languages; its error reading; keys that stay usable as CSV columns and
// MQTT topic levels whatever channel is added.
#include "core/channels.h"
#include "core/reply.h"
#include "ui/language.h"

#include "hexbytes.h"

#include <memory>
#include <QCoreApplication>
#include <QSet>
#include <QTest>
#include <QTranslator>

namespace {

// Station 2 answers a read of four registers from 0: 0x1234, 0xFBE6, 0x1770,
// 0x00C8, then its CRC.
const char* kWorkedReply = "02 03 08 12 34 FB E6 17 70 00 C8 76 21";

QString english(const char* context, const char* text) {
    static const std::unique_ptr<QTranslator> translation =
        ui::loadTranslation(ui::Language::English);
    return translation ? translation->translate(context, text) : QString();
}

} // namespace

class TestChannels : public QObject {
    Q_OBJECT

private slots:
    void workedReply_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown"); // value box text and unit
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("labelEnglish");
        QTest::addColumn<QString>("trendLabel");
        QTest::addColumn<QString>("trendLabelEnglish");
        // clang-format off
        QTest::newRow("register 0") << 0 << "illuminance" << "4660 LX" << "光照度" << "Illuminance" << "照度" << "Light";
        QTest::newRow("register 1") << 1 << "temperature" << "-10.50 ℃" << "温度" << "Temperature" << "温度" << "Temperature";
        QTest::newRow("register 2") << 2 << "humidity" << "60 %RH" << "湿度" << "Humidity" << "湿度" << "Humidity";
        QTest::newRow("register 3") << 3 << "wind" << "2 m/S" << "风速" << "Wind speed" << "风速" << "Wind";
        // clang-format on
    }
    void workedReply() {
        QFETCH(int, channel);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        const core::Channel& c = core::kChannels[std::size_t(channel)];
        const core::ReplyEffects fx =
            core::decodeBlock(hexBytes(kWorkedReply), core::ReplyKind::Measurement, 13, 0);
        QCOMPARE(fx.errorReadings, 0);
        QVERIFY(fx.values[std::size_t(channel)]);
        QCOMPARE(*fx.values[std::size_t(channel)] + u' ' + c.unit.toString(), shown);
        QCOMPARE(QString::fromLatin1(c.key), key);
        QTEST(QString::fromUtf8(c.label), "label");
        QTEST(english("ui::ChannelText", c.label), "labelEnglish");
        QTEST(QString::fromUtf8(c.trendLabel), "trendLabel");
        QTEST(english("ui::TrendWindow", c.trendLabel), "trendLabelEnglish");
    }

    // The worked reply carries a register per channel of the table, each of
    // them a row above.
    void workedReplyCoversTheTable() {
        QCOMPARE(int(hexBytes(kWorkedReply)[2]), 2 * core::kValueBoxes);
    }

    // 65535 from the sensor: a value on a channel without an error reading,
    // "0" and one error more on the others.
    void errorReading_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("counts");
        QTest::newRow("illuminance") << 0 << "65535" << false;
        QTest::newRow("temperature") << 1 << "0" << true;
        QTest::newRow("humidity") << 2 << "0" << true;
        QTest::newRow("wind") << 3 << "0" << true;
    }
    void errorReading() {
        QFETCH(int, channel);
        QFETCH(QString, shown);
        QFETCH(bool, counts);
        QCOMPARE(core::formatMeasurement(channel, 0xFFFF), shown);
        QCOMPARE(core::isErrorReading(channel, 0xFFFF), counts);
        // The value just below it is a reading on every channel.
        QVERIFY(!core::isErrorReading(channel, 0xFFFE));
    }

    // A key names a CSV column, a JSON record's channel and an MQTT topic
    // level: lower-case letters and underscores only (no comma, quote, slash
    // or wildcard), each once; every channel has its unit and names.
    void keysFitEveryOutput() {
        QSet<QString> keys;
        for (const core::Channel& c : core::kChannels) {
            const QString key = QString::fromLatin1(c.key);
            QVERIFY2(!key.isEmpty(), c.label);
            for (QChar ch : key)
                QVERIFY2((ch >= u'a' && ch <= u'z') || ch == u'_', c.key);
            QVERIFY2(!keys.contains(key), c.key);
            keys.insert(key);
            QVERIFY2(!c.unit.isEmpty(), c.key);
            QVERIFY2(*c.label && *c.trendLabel, c.key);
            QVERIFY2(!english("ui::ChannelText", c.label).isEmpty(), c.key);
            QVERIFY2(!english("ui::TrendWindow", c.trendLabel).isEmpty(), c.key);
        }
    }
};

QTEST_GUILESS_MAIN(TestChannels)
#include "tst_channels.moc"
