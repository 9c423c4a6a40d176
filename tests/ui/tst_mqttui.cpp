// SPDX-License-Identifier: GPL-3.0-or-later
// The window's MQTT publishing: the dialog from the strip and what it refuses,
// its settings in sensortool.ini (the password only when remembered), the
// password asked at start, and sensorsim's polled readings reaching a broker
// of the test's own on 127.0.0.1, with the broker's state on the strip and a
// refused login told once.
#include "control.h"
#include "livewindow.h"
#include "mqttbroker.h"
#include "ui/buswindow.h"
#include "ui/mqttcontrol.h"
#include "ui/mqttdialog.h"
#include "ui/preferences.h"
#include "ui/strip.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using commands::StripItem;
using commands::StripTone;

namespace {

// An upper limit, not a delay: the QTRY macros below poll and go on as soon as their condition
// holds, so only a failing wait takes the full ten seconds.
constexpr int kWaitMs = 10000;

// Searches all tool buttons below the strip at any depth and returns the first whose visible text
// matches exactly, or null when none does. A changed caption therefore breaks these tests.
QToolButton* stripButton(ui::FrmMain& w, const QString& text) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Opens the dialog as the operator does, from the strip.
ui::MqttDialog* openDialog(ui::FrmMain& w) {
    QToolButton* button = stripButton(w, "MQTT");
    if (!button)
        return nullptr;
    button->click();
    // Null also when the window registered under this name is not an MqttDialog, so callers check
    // the result before they touch a field.
    return qobject_cast<ui::MqttDialog*>(w.workbench()->window("MQTT"));
}

// A file that cannot be opened reads as an empty string, so a check that some text is absent also
// holds when the file was never written.
QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString stripText(ui::FrmMain& w) {
    return w.strip()->label(StripItem::Mqtt)->text();
}

// Gives an empty array while nothing has arrived on the topic, which lets the QTRY macros poll it
// before the first message. An empty payload looks the same as no message.
QByteArray lastPayload(const MqttSubscriber& sub, const QString& topic) {
    const QList<QByteArray> p = sub.payloads(topic);
    return p.isEmpty() ? QByteArray() : p.back();
}

// Reports the flag of the first message held for the topic; a later one on the same topic does not
// change the answer. No message counts as not retained.
bool retained(const MqttSubscriber& sub, const QString& topic) {
    for (const MqttSubscriber::Message& m : sub.messages())
        if (m.topic == topic)
            return m.retained;
    return false;
}

} // namespace

// QTest runs each private slot as a test, once per row where a slot of the same name ending in
// _data exists. The class has no fields: each test builds its own window, and its own broker where
// it needs one, so tests can be run singly or reordered.
class TestMqttUi : public QObject {
    Q_OBJECT

private slots:
    void buttonOpensTheDialog() {
        WindowFixture f;
        QToolButton* button = stripButton(*f.w, "MQTT");
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QString("MQTT"));
        QCOMPARE(button->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // The tooltip is compared with the platform's own spelling of the shortcut, since
        // NativeText gives different text on different systems.
        QVERIFY(button->toolTip().contains(
            QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText)));
        ui::MqttDialog* d = openDialog(*f.w);
        QVERIFY(d);
        QVERIFY(d->isVisible());
        // The defaults, publishing off, and nothing on the strip for it.
        QCOMPARE(d->prefixEdit()->text(), QString("sensors"));
        QCOMPARE(d->offlineAfterBox()->value(), 3);
        QVERIFY(!d->enableBox()->isChecked());
        QVERIFY(!d->discoveryBox()->isChecked());
        QVERIFY(!d->rememberBox()->isChecked());
        QCOMPARE(d->passwordEdit()->echoMode(), QLineEdit::Password);
        // The CA file matters only for TLS. Its field follows the scheme as the URL is typed:
        // disabled at first, enabled once the text begins with mqtts, without OK being pressed.
        QVERIFY(!d->caFileEdit()->isEnabled());
        d->urlEdit()->setText("mqtts://broker.example");
        QVERIFY(d->caFileEdit()->isEnabled());
        // Fields without a text of their own need an accessible name for screen readers. The casts
        // give the braced list one element type, without which the loop would not compile; a
        // failure names the widget's class.
        for (QWidget* field :
             {static_cast<QWidget*>(d->urlEdit()), (QWidget*)d->caFileEdit(),
              (QWidget*)d->clientIdEdit(), (QWidget*)d->userEdit(), (QWidget*)d->passwordEdit(),
              (QWidget*)d->prefixEdit(), (QWidget*)d->offlineAfterBox(), (QWidget*)d->enableBox(),
              (QWidget*)d->discoveryBox(), (QWidget*)d->rememberBox(), (QWidget*)d->caFileButton()})
            QVERIFY2(!field->accessibleName().isEmpty(),
                     qPrintable(field->metaObject()->className()));
        QVERIFY(f.w->strip()->label(StripItem::Mqtt)->isHidden());
        QCOMPARE(f.w->workbench()->mqtt->publisher.state(), mqtt::State::Off);
    }

    void dialogRefusesUnusableSettings_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("message");
        // Asks the parser itself for the expected text, so these rows check that the dialog passes
        // the reason on, not how it is worded. The parsed result is not needed and is dropped.
        auto urlReason = [](const QString& url) {
            QString reason;
            mqtt::parseBrokerUrl(url, &reason);
            return reason;
        };
        // One defect per row: a foreign scheme, no scheme, nothing at all, no host, a login inside
        // the URL, a path after the host, and port 70000, above the highest possible 65535.
        for (const char* url :
             {"http://127.0.0.1:1883", "127.0.0.1:1883", "", "mqtt://:1883",
              "mqtt://rig:pw@127.0.0.1", "mqtt://127.0.0.1/topic", "mqtt://127.0.0.1:70000"})
            QTest::newRow(url) << url << "sensors"
                               << "" << urlReason(url);
        // MQTT reserves + and # as subscription wildcards, so they cannot stand in a topic that is
        // published to. The other rows would give empty topic levels, or no prefix at all.
        for (const char* prefix : {"site/+/a", "site/#", "/site", "site//a", ""})
            QTest::newRow(qPrintable(QString("prefix ") + prefix))
                << "mqtt://127.0.0.1" << prefix << "" << mqtt::prefixProblem(prefix);
        // The URL must be mqtts here for the CA file to count. The expected message is spelled out
        // in full, with the path at its end.
        QTest::newRow("missing CA file") << "mqtts://127.0.0.1"
                                         << "sensors"
                                         << "/nonexistent/ca.pem"
                                         << "MQTT CA 文件无法读取：/nonexistent/ca.pem";
    }

    void dialogRefusesUnusableSettings() {
        QFETCH(QString, url);
        QFETCH(QString, prefix);
        QFETCH(QString, caFile);
        QFETCH(QString, message);
        // Guards the table: if the parser came to accept one of the bad values, its reason would
        // be empty and the row would no longer test a refusal.
        QVERIFY(!message.isEmpty());
        WindowFixture f;
        ui::MqttDialog* d = openDialog(*f.w);
        QVERIFY(d);
        d->urlEdit()->setText(url);
        d->prefixEdit()->setText(prefix);
        d->caFileEdit()->setText(caFile);
        d->enableBox()->setChecked(true);
        d->okButton()->click();

        QVERIFY(d->isVisible());
        QVERIFY(d->messageLabel()->isVisible());
        QCOMPARE(d->messageLabel()->text(), message);
        QCOMPARE(f.w->workbench()->mqtt->publisher.state(), mqtt::State::Off);
        QVERIFY(!f.w->workbench()->mqtt->preferences().enabled);
        // No key of the mqtt group may be written, not even for the fields that were valid: a
        // refused dialog saves nothing rather than a part.
        QVERIFY(!fileText(ui::preferencesFilePath(f.dir.path())).contains("mqtt"));
        QVERIFY(f.messages.boxes.isEmpty());

        // Put right, the same dialog takes it and closes.
        d->urlEdit()->setText("mqtt://127.0.0.1:1");
        d->prefixEdit()->setText("site/a");
        // Publishing is switched off again so that accepting the dialog starts no connection to
        // port 1. In the CA row the unreadable path is still in its field, and the plain mqtt URL
        // with publishing off is accepted all the same.
        d->enableBox()->setChecked(false);
        d->okButton()->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(f.w->workbench()->mqtt->preferences().publisher.prefix, QString("site/a"));
    }

    // What the dialog stores comes back in a new window, the password only
    // while "记住密码" is ticked; sensortool.ini never holds it.
    void settingsRoundTrip_data() {
        // When true, the password is first saved as remembered and then saved again in the same
        // window, so the last row shows that unticking the box removes what an earlier save had
        // stored.
        QTest::addColumn<bool>("rememberedBefore");
        QTest::addColumn<bool>("remember");
        QTest::newRow("remembered") << false << true;
        QTest::newRow("not remembered") << false << false;
        QTest::newRow("forgotten again") << true << false;
    }

    void settingsRoundTrip() {
        QFETCH(bool, rememberedBefore);
        QFETCH(bool, remember);
        const QString password = "s3cret-pw";
        WindowFixture f;
        f.startWith(1, 9600);
        const QString ini = ui::preferencesFilePath(f.dir.path());
        const QString ca = f.dir.filePath("ca.pem");
        {
            // The file has to exist because the dialog refuses a CA path it cannot read. The inner
            // scope closes it, so its content is on disk before the dialog looks; one header line
            // is enough while publishing stays off.
            QFile file(ca);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("-----BEGIN CERTIFICATE-----\n");
        }
        // Fills every field but the enable box and presses OK. The result is true only when the
        // dialog closed, that is, accepted the input; a dialog that did not open gives false. The
        // caller verifies it, because QVERIFY returns without a value and cannot be used in here.
        auto fillAndSave = [&](bool keep) {
            ui::MqttDialog* d = openDialog(*f.w);
            if (!d)
                return false;
            d->urlEdit()->setText("mqtts://broker.example:8884");
            d->caFileEdit()->setText(ca);
            d->clientIdEdit()->setText("hall2-pc");
            d->userEdit()->setText("rig");
            d->passwordEdit()->setText(password);
            d->rememberBox()->setChecked(keep);
            d->prefixEdit()->setText("site/a");
            d->offlineAfterBox()->setValue(5);
            d->discoveryBox()->setChecked(true);
            d->okButton()->click();
            return !d->isVisible();
        };
        if (rememberedBefore) {
            QVERIFY(fillAndSave(true));
            QVERIFY(!fileText(ini).contains(password));
        }
        QVERIFY(fillAndSave(remember));
        const QString text = fileText(ini);
        QVERIFY(text.contains("mqtts://broker.example:8884"));
        QVERIFY(text.contains("hall2-pc"));
        QVERIFY(text.contains("haDiscovery=true"));
        QVERIFY(!text.contains(password));
        // Catches the key even with an empty value. The comparison is case-sensitive, so a line
        // such as rememberPassword=true does not match: it holds "Password=" with a capital P.
        QVERIFY(!text.contains("password="));
        QVERIFY(!f.settingsOnDisk().contains(password.toUtf8()));

        // Closed and started again.
        f.w->close();
        // The old window is destroyed before the new one is made. Assigning directly would build
        // the second while the first still existed, both on the same folder and the same comm
        // object.
        f.w.reset();
        f.w = std::make_unique<ui::FrmMain>(f.comm, f.messages, f.dir.path(), f.dir.path());
        f.w->load();
        ui::MqttDialog* d = openDialog(*f.w);
        QVERIFY(d);
        QCOMPARE(d->urlEdit()->text(), QString("mqtts://broker.example:8884"));
        QCOMPARE(d->caFileEdit()->text(), ca);
        QCOMPARE(d->clientIdEdit()->text(), QString("hall2-pc"));
        QCOMPARE(d->userEdit()->text(), QString("rig"));
        // Not remembered means the field comes back empty while the user name is kept, so the
        // operator has only the password to type again.
        QCOMPARE(d->passwordEdit()->text(), remember ? password : QString());
        QCOMPARE(d->rememberBox()->isChecked(), remember);
        QCOMPARE(d->prefixEdit()->text(), QString("site/a"));
        QCOMPARE(d->offlineAfterBox()->value(), 5);
        QVERIFY(d->discoveryBox()->isChecked());
        // The dialog offers discovery as a tick box only; ticking it stores this prefix as text,
        // and the box is ticked again from it after the restart.
        QCOMPARE(f.w->workbench()->mqtt->preferences().publisher.discoveryPrefix,
                 QString("homeassistant"));
        QVERIFY(!d->enableBox()->isChecked());
        QVERIFY2(f.messages.boxes.isEmpty(), qPrintable(f.messages.texts().join('|')));
    }

    // Publishing on, a user name, the password not remembered: the start asks
    // once; without an answer publishing stays off and the strip says why.
    void startAsksForThePassword_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("answered") << true;
        QTest::newRow("cancelled") << false;
    }

    void startAsksForThePassword() {
        QFETCH(bool, answer);
        QTemporaryDir dir;
        MqttBroker broker(dir.path());
        broker.requireLogin("rig", "right-pw");
        QVERIFY(broker.start());

        WindowFixture f;
        {
            // Written straight to the preferences, without the dialog, to set up what an earlier
            // run leaves behind: publishing enabled with a user name but no stored password.
            ui::MqttPreferences p;
            p.enabled = true;
            p.publisher.url = broker.url();
            p.publisher.user = "rig";
            p.publisher.password = "right-pw"; // not remembered: not written
            ui::saveMqttPreferences(*ui::openPreferences(f.dir.path()), p);
        }
        QVERIFY(!fileText(ui::preferencesFilePath(f.dir.path())).contains("right-pw"));
        // The window is made anew after the preferences were written, and askPassword is replaced
        // before startWith, because the start is what asks.
        f.w.reset();
        f.w = std::make_unique<ui::FrmMain>(f.comm, f.messages, f.dir.path(), f.dir.path());
        QStringList prompts;
        // Records each prompt so that their number and text can be checked afterwards. Returning
        // nullopt stands for a cancelled prompt, which is different from an empty password.
        f.w->workbench()->mqtt->askPassword = [&](const QString& prompt) -> std::optional<QString> {
            prompts << prompt;
            if (!answer)
                return std::nullopt;
            return QString("right-pw");
        };
        f.startWith(1, 9600);
        ui::MqttControl& mqtt = *f.w->workbench()->mqtt;
        if (answer) {
            QTRY_COMPARE_WITH_TIMEOUT(mqtt.publisher.state(), mqtt::State::Connected, kWaitMs);
            // Waited for separately, since the strip may take up the publisher's new state a
            // little later. The tone is read only once the text has changed.
            QTRY_COMPARE_WITH_TIMEOUT(stripText(*f.w), QString("MQTT 已连接"), kWaitMs);
            QCOMPARE(f.w->workbench()->status.tone(StripItem::Mqtt), StripTone::Good);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(stripText(*f.w), QString("MQTT 未启用（未输入密码）"),
                                      kWaitMs);
            QCOMPARE(mqtt.publisher.state(), mqtt::State::Off);
            // Cancelling must stop publishing before the network is touched: the broker has not
            // seen even an attempt without a password.
            QCOMPARE(broker.connections(), 0);
        }
        QCOMPARE(prompts.size(), 1);
        // The prompt has to name both the user and the broker, or the operator could not tell
        // which password is wanted.
        QVERIFY(prompts[0].contains("rig"));
        QVERIFY(prompts[0].contains(broker.url()));
        QVERIFY(f.messages.boxes.isEmpty());
    }

    // sensorsim polled in the window: its values reach the broker, retained
    // for a late subscriber, the strip says connected, and closing the window
    // says offline itself.
    void publishesPolledReadings() {
        QTemporaryDir brokerDir;
        MqttBroker broker(brokerDir.path());
        QVERIFY(broker.start());
        LiveWindow live;
        QString why;
        QVERIFY2(live.start(kPinnedSensor, &why), qPrintable(why));
        ui::FrmMain& w = *live.w;
        ui::Workbench& wb = *w.workbench();

        ui::MqttDialog* d = openDialog(w);
        QVERIFY(d);
        d->urlEdit()->setText(broker.url());
        d->prefixEdit()->setText("site/a");
        d->clientIdEdit()->setText("tst-mqttui");
        d->enableBox()->setChecked(true);
        d->okButton()->click();
        QVERIFY(!d->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(stripText(w), QString("MQTT 已连接"), kWaitMs);
        QCOMPARE(wb.status.tone(StripItem::Mqtt), StripTone::Good);

        int readings = 0;
        // Counting the monitor's own signal shows that polling works independently of MQTT. At
        // least three readings are wanted, so that each retained value has been overwritten before
        // the subscriber joins.
        connect(&wb.monitor, &commands::Monitor::reading, this, [&] { ++readings; });
        control<QLineEdit>(w, "txtTimerSet")->setText("250");
        control<QPushButton>(w, "cmdOneM")->click();
        QTRY_VERIFY_WITH_TIMEOUT(readings >= 3, kWaitMs);
        // The order matters: stop polling, let the open exchange end, then let the publisher's
        // queue drain. A reading published after the subscriber joined would arrive as a live
        // message, raising the count below to 2 and leaving the retained values unproved.
        control<QPushButton>(w, "cmdStopOnce")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!wb.monitor.engine().exchangeOpen(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(wb.mqtt->publisher.queuedCount(), 0, kWaitMs);

        // Subscribed only now: what it gets is what the broker retained.
        MqttSubscriber late(broker.port(), "site/a/#");
        const QStringList channels = {"illuminance", "temperature", "humidity", "wind"};
        // Exactly one, although three or more readings went out: a broker keeps only the last
        // retained message of a topic and hands that to a new subscriber.
        QTRY_COMPARE_WITH_TIMEOUT(late.payloads("site/a/1/wind").size(), 1, kWaitMs);
        for (int i = 0; i < channels.size(); ++i) {
            const QString topic = "site/a/1/" + channels[i];
            // The index pairs the two lists, so the order of channels must stay that of
            // kPinnedValues.
            QCOMPARE(QString::fromUtf8(lastPayload(late, topic)), kPinnedValues[i]);
            QVERIFY(retained(late, topic));
        }
        QTRY_COMPARE_WITH_TIMEOUT(lastPayload(late, "site/a/1/availability"), QByteArray("online"),
                                  kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(lastPayload(late, "site/a/bridge/status"), QByteArray("online"),
                                  kWaitMs);
        QVERIFY(late.payloads("site/a/1/json").isEmpty()); // not retained
        QVERIFY(live.messages.boxes.isEmpty());

        w.close();
        // Checked without waiting: close() has to bring the publisher down before it returns. The
        // window object is still there, which is why wb may be used here.
        QCOMPARE(wb.mqtt->publisher.state(), mqtt::State::Off);
        // The subscriber is still connected, so it sees "offline" replace the retained "online" it
        // got before.
        QTRY_COMPARE_WITH_TIMEOUT(lastPayload(late, "site/a/bridge/status"), QByteArray("offline"),
                                  kWaitMs);
        // A clean disconnect: the broker did not send the will.
        QVERIFY(!broker.log().contains("closed its connection"));
    }

    // The bus view's readings go out under each station's own address, and
    // only theirs: the main window polled nothing meanwhile.
    void busStationsPublishUnderTheirAddresses() {
        QTemporaryDir brokerDir;
        MqttBroker broker(brokerDir.path());
        QVERIFY(broker.start());
        LiveWindow live;
        QString why;
        // Station 7 is given fixed values that are easy to recognise on the broker, and station 12
        // drops every request, so one poll round holds both answers and a silence.
        QVERIFY2(live.start({"--baud", "9600", "--stations", "1,7,12", "--values",
                             "7=4660,-10.5,60,0.02", "--drop-every", "12=1"},
                            &why),
                 qPrintable(why));
        ui::FrmMain& w = *live.w;
        ui::Workbench& wb = *w.workbench();
        // Station 12 never answers, so each round waits for it to time out; a short limit keeps
        // the rounds quick.
        wb.setResponseTimeoutMs(150);
        MqttSubscriber sub(broker.port(), "site/b/#");
        // The json topics are not retained, so the subscription must be in place before the first
        // reading goes out, or that message would be lost to the counts below.
        QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), kWaitMs);
        ui::MqttPreferences prefs = wb.mqtt->preferences();
        prefs.enabled = true;
        prefs.publisher.url = broker.url();
        prefs.publisher.prefix = "site/b";
        // An empty answer means the preferences were accepted; anything else is the reason they
        // were not.
        QCOMPARE(wb.mqtt->apply(prefs), QString());
        QTRY_COMPARE_WITH_TIMEOUT(stripText(w), QString("MQTT 已连接"), kWaitMs);

        QVERIFY(wb.busStations.set({{1, QString()}, {7, QString()}, {12, QString()}}));
        stripButton(w, "总线轮询")->click();
        auto* bus = qobject_cast<ui::BusWindow*>(wb.window("总线轮询"));
        QVERIFY(bus);
        control<QLineEdit>(w, "txtTimerSet")->setText("50");
        // The spy is attached before the start button is pressed, so the end of the run cannot
        // slip by unseen.
        QSignalSpy finished(&wb.busPoller, &commands::BusPoller::finished);
        // Rounds count from 1, so stopping at the end of round 2 gives each station two readings,
        // which are the two json messages expected below. With bus as the context object the
        // connection ends when that window does.
        connect(&wb.busPoller, &commands::BusPoller::roundFinished, bus, [bus](int round) {
            if (round == 2)
                bus->stopButton()->click();
        });
        bus->startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(wb.mqtt->publisher.queuedCount(), 0, kWaitMs);

        // Every reading on its station's json topic; the retained values
        // hold the batch's last.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloads("site/b/7/json").size(), 2, kWaitMs);
        QCOMPARE(sub.payloads("site/b/7/illuminance").last(), QByteArray("4660"));
        // Temperature is published with two decimals: the sensor's -10.5 becomes -10.50.
        QCOMPARE(sub.payloads("site/b/7/temperature").last(), QByteArray("-10.50"));
        QVERIFY(!sub.payloads("site/b/1/illuminance").isEmpty());
        QCOMPARE(sub.payloads("site/b/1/json").size(), 2);
        // The silent station's readings are readings too: their JSON says so.
        QCOMPARE(sub.payloads("site/b/12/json").size(), 2);
        // A reading that failed has no value to publish, so the value topic stays empty while json
        // gets its two messages.
        QVERIFY(sub.payloads("site/b/12/illuminance").isEmpty());
        QStringList stations;
        for (const MqttSubscriber::Message& m : sub.messages()) {
            // Takes the third level of the topic: "site/b/7/json" gives "7". The publisher's own
            // "site/b/bridge/status" gives "bridge", which is not a station and is skipped.
            const QString station = m.topic.section('/', 2, 2);
            if (station != "bridge" && !stations.contains(station))
                stations << station;
        }
        // The addresses are sorted as text, so "12" comes before "7".
        stations.sort();
        QCOMPARE(stations, QStringList({"1", "12", "7"}));
    }

    // With discovery on, the bus view's stations are devices named as the
    // list names them; a station taken off the list has its configs cleared.
    void busStationsAreAnnounced() {
        QTemporaryDir brokerDir;
        MqttBroker broker(brokerDir.path());
        QVERIFY(broker.start());
        WindowFixture f;
        ui::Workbench& wb = *f.w->workbench();
        // Station 7 has a name and station 9 has none, to cover both ways a device name is formed.
        // No sensor is started: the announcement needs only the list and a broker.
        QVERIFY(wb.busStations.set({{7, QString("Greenhouse")}, {9, QString()}}));
        ui::MqttPreferences prefs = wb.mqtt->preferences();
        prefs.enabled = true;
        prefs.publisher.url = broker.url();
        prefs.publisher.prefix = "hall";
        prefs.publisher.discoveryPrefix = "homeassistant";
        QCOMPARE(wb.mqtt->apply(prefs), QString());
        MqttSubscriber sub(broker.port(), "homeassistant/#");
        const QString config7 = "homeassistant/sensor/sensortool_hall/7_temperature/config";
        const QString config9 = "homeassistant/sensor/sensortool_hall/9_temperature/config";
        // Both configs must have arrived before device() is used, since it calls last(), which
        // must not be called on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(
            !sub.payloads(config7).isEmpty() && !sub.payloads(config9).isEmpty(), kWaitMs);
        // Reads the device name from the newest config. A payload that is not such JSON gives an
        // empty string rather than an error, so the comparisons below simply fail.
        const auto device = [&sub](const QString& topic) {
            return QJsonDocument::fromJson(sub.payloads(topic).last())["device"]["name"].toString();
        };
        QCOMPARE(device(config7), QString("Greenhouse (7)"));
        QCOMPARE(device(config9), QString("Station 9"));

        QVERIFY(wb.busStations.set({{9, QString("Door")}}));
        // An empty retained message is how MQTT deletes a retained one. Station 7 had a non-empty
        // config above, so an empty last payload can only be the clearing and not a topic without
        // messages.
        QTRY_COMPARE_WITH_TIMEOUT(sub.payloads(config7).last(), QByteArray(), kWaitMs);
        // Station 9 stays on the list under a new name, so its config must be sent again: "Station
        // 9" turns into "Door (9)".
        QTRY_COMPARE_WITH_TIMEOUT(device(config9), QString("Door (9)"), kWaitMs);
    }

    // A wrong password: one message, the strip says so, and no more attempts
    // while polling goes on.
    void refusedLoginIsToldOnce() {
        QTemporaryDir brokerDir;
        MqttBroker broker(brokerDir.path());
        broker.requireLogin("rig", "right-pw");
        QVERIFY(broker.start());
        LiveWindow live;
        QString why;
        QVERIFY2(live.start(kPinnedSensor, &why), qPrintable(why));
        ui::FrmMain& w = *live.w;
        ui::Workbench& wb = *w.workbench();

        int readings = 0;
        connect(&wb.monitor, &commands::Monitor::reading, this, [&] { ++readings; });
        // Polling starts before publishing is switched on, so readings keep coming in while the
        // login is refused, and none of them may set off another attempt.
        control<QLineEdit>(w, "txtTimerSet")->setText("250");
        control<QPushButton>(w, "cmdOneM")->click();

        ui::MqttDialog* d = openDialog(w);
        QVERIFY(d);
        d->urlEdit()->setText(broker.url());
        d->userEdit()->setText("rig");
        d->passwordEdit()->setText("wrong-pw");
        d->enableBox()->setChecked(true);
        d->okButton()->click();
        // The dialog closes although the login will fail: the settings are usable in form, and the
        // broker's refusal comes only later.
        QVERIFY(!d->isVisible());

        QTRY_COMPARE_WITH_TIMEOUT(stripText(w), QString("MQTT 登录被拒绝"), kWaitMs);
        QCOMPARE(wb.status.tone(StripItem::Mqtt), StripTone::Fault);
        QTRY_COMPARE_WITH_TIMEOUT(live.messages.boxes.size(), 1, kWaitMs);
        QVERIFY(live.messages.boxes[0].text.contains("拒绝登录"));
        // The message may tell of the refusal but must not show the password that was tried.
        QVERIFY(!live.messages.boxes[0].text.contains("wrong-pw"));

        // Well past the first retry's second: still one connection, one message.
        const int seen = readings;
        // Waiting for ten more readings instead of sleeping also proves that polling goes on
        // undisturbed; at 250 ms each they take about 2.5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(readings >= seen + 10, kWaitMs);
        control<QPushButton>(w, "cmdStopOnce")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!wb.monitor.engine().exchangeOpen(), kWaitMs);
        QCOMPARE(broker.connections(), 1);
        QCOMPARE(live.messages.boxes.size(), 1);
        QCOMPARE(stripText(w), QString("MQTT 登录被拒绝"));
        // The remember box was left unticked, so the password typed in the dialog must not reach
        // the settings file.
        QVERIFY(!fileText(ui::preferencesFilePath(live.dir.path())).contains("wrong-pw"));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestMqttUi)
#include "tst_mqttui.moc"
