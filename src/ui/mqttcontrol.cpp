// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqttcontrol.h"

#include "commands/stripstatus.h"
#include "desk.h"

#include <algorithm>
#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QSettings>
#include <QWidget>

namespace ui {

namespace {

// Saving, loading and forgetting the password must all use this same name, or one would miss what
// another stored.
constexpr const char* kPasswordKey = "mqtt";

QString placeName(PasswordPlace place) {
    switch (place) {
    case PasswordPlace::Keychain:
        return QStringLiteral("keychain");
    case PasswordPlace::File:
        return QStringLiteral("file");
    case PasswordPlace::None:
        break;
    }
    return {};
}

// The reverse of placeName(). Unknown text counts as None, and so does the empty string read when
// the key is missing.
PasswordPlace placeNamed(const QString& name) {
    if (name == u"keychain")
        return PasswordPlace::Keychain;
    if (name == u"file")
        return PasswordPlace::File;
    return PasswordPlace::None;
}

// The settings a running connection was made with, the password aside.
bool sameBroker(const mqtt::PublisherSettings& a, const mqtt::PublisherSettings& b) {
    // The password is compared too, so a new one makes apply() connect again. The stations are
    // left out because setStations() hands them to the publisher directly.
    return a.url == b.url && a.caFile == b.caFile && a.clientId == b.clientId && a.user == b.user &&
           a.password == b.password && a.prefix == b.prefix && a.offlineAfter == b.offlineAfter &&
           a.queueLimit == b.queueLimit && a.discoveryPrefix == b.discoveryPrefix;
}

} // namespace

MqttPreferences loadMqttPreferences(const QSettings& s) {
    using namespace mqttkeys;
    MqttPreferences p;
    p.enabled = s.value(kEnabled, false).toBool();
    p.rememberPassword = s.value(kRememberPassword, false).toBool();
    p.publisher.url = s.value(kUrl).toString();
    p.publisher.caFile = s.value(kCaFile).toString();
    p.publisher.clientId = s.value(kClientId).toString();
    p.publisher.user = s.value(kUser).toString();
    // The place counts only while the password is to be remembered; otherwise it stays None,
    // whatever the file says.
    if (p.rememberPassword)
        p.passwordPlace = placeNamed(s.value(kPasswordPlace).toString());
    // The fallback is the value the fresh structure already holds, so the defaults are kept in
    // PublisherSettings alone.
    p.publisher.prefix = s.value(kPrefix, p.publisher.prefix).toString();
    // The file can be edited by hand, so the number is forced into the range: 0 becomes 1, 5000
    // becomes 1000, and text that is no number reads as 0 and so becomes 1.
    p.publisher.offlineAfter = std::clamp(s.value(kOfflineAfter, p.publisher.offlineAfter).toInt(),
                                          kMinOfflineAfter, kMaxOfflineAfter);
    // The file holds only on or off. In memory an empty discovery prefix means off, which is what
    // saveMqttPreferences() tests when it writes the switch back.
    if (s.value(kHaDiscovery, false).toBool())
        p.publisher.discoveryPrefix = QString::fromLatin1(mqtt::kDefaultDiscoveryPrefix);
    return p;
}

void saveMqttPreferences(QSettings& s, const MqttPreferences& p) {
    using namespace mqttkeys;
    s.setValue(kEnabled, p.enabled);
    s.setValue(kUrl, p.publisher.url);
    s.setValue(kCaFile, p.publisher.caFile);
    s.setValue(kClientId, p.publisher.clientId);
    s.setValue(kUser, p.publisher.user);
    s.setValue(kRememberPassword, p.rememberPassword);
    // Without a stored password the key is removed rather than left, so that an old place is not
    // read back at the next start.
    if (p.rememberPassword && p.passwordPlace != PasswordPlace::None)
        s.setValue(kPasswordPlace, placeName(p.passwordPlace));
    else
        s.remove(kPasswordPlace);
    // Every save drops the old password entry, so loadPassword() has to read it before it saves
    // anything.
    s.remove(kPassword);
    s.setValue(kPrefix, p.publisher.prefix);
    s.setValue(kOfflineAfter, p.publisher.offlineAfter);
    s.setValue(kHaDiscovery, !p.publisher.discoveryPrefix.isEmpty());
    s.sync();
}

QString mqttProblem(const MqttPreferences& p) {
    const mqtt::PublisherSettings& s = p.publisher;
    std::optional<mqtt::BrokerAddress> broker;
    // With publishing off, a blank URL is accepted and the broker stays unset, which also skips
    // the CA check below. A URL that has been typed is checked even when publishing is off.
    if (p.enabled || !s.url.trimmed().isEmpty()) {
        QString reason;
        broker = mqtt::parseBrokerUrl(s.url, &reason);
        if (!broker)
            return reason;
    }
    if (const QString problem = mqtt::prefixProblem(s.prefix); !problem.isEmpty())
        return problem;
    if (broker && broker->tls)
        return mqtt::caFileProblem(s.caFile);
    return {};
}

MqttControl::MqttControl(Desk& desk, commands::StripStatus& status, QWidget& window)
    : m_desk(desk), m_status(status), m_window(window), m_passwords(desktopKeychain()) {
    askPassword = [this](const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString password =
            QInputDialog::getText(&m_window, tr("MQTT 密码"), prompt, QLineEdit::Password, {}, &ok);
        if (!ok)
            return std::nullopt;
        return password;
    };

    // One shot per interval gathers a burst of readings into a single update of the strip.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(commands::StripStatus::kPublishMs);
    connect(&m_refresh, &QTimer::timeout, this, &MqttControl::showState);

    connect(&publisher, &mqtt::Publisher::stateChanged, this, &MqttControl::showState);
    connect(&publisher, &mqtt::Publisher::error, this, [this](const QString& message) {
        // The note is set at once and only the message box is queued: when start() fails directly,
        // the showState() that follows it in startPublishing() already finds the note.
        m_offNote = tr("MQTT 未启用：%1").arg(message);
        // Shown from the event loop: start() reports a bad setting at once.
        QMetaObject::invokeMethod(
            this, [this, message] { m_desk.tell(message); }, Qt::QueuedConnection);
    });
    m_window.installEventFilter(this);
}

MqttControl::~MqttControl() {
    // The publisher outlives the members declared after it and still reports
    // its last state as it stops: this object must not hear of it any more.
    publisher.disconnect(this);
}

bool MqttControl::eventFilter(QObject* watched, QEvent* event) {
    // The window closes: the broker hears "offline" from us, not from the will.
    if (watched == &m_window && event->type() == QEvent::Close)
        publisher.stop();
    // The event is only watched: returning false lets the window go on to handle its own closing.
    return false;
}

bool MqttControl::loadPassword(QSettings& settings) {
    const QString dir = m_desk.settingsDir();
    if (settings.contains(mqttkeys::kPassword)) {
        // Written by an earlier version: it goes where a remembered password
        // belongs, and out of sensortool.ini.
        const QString password = settings.value(mqttkeys::kPassword).toString();
        m_prefs.passwordPlace = m_prefs.rememberPassword
                                    ? m_passwords.save(dir, kPasswordKey, password)
                                    : PasswordPlace::None;
        // This save records the new place and, through saveMqttPreferences(), removes the old
        // entry from the file.
        m_desk.savePreferences([this](QSettings& s) { saveMqttPreferences(s, m_prefs); });
        // The password was not stored, either because it is not to be remembered or because saving
        // failed. It is not used for this run, and load() asks for one if publishing is on with a
        // user name.
        if (m_prefs.passwordPlace == PasswordPlace::None)
            return false;
        m_prefs.publisher.password = password;
        return true;
    }
    if (!m_prefs.rememberPassword)
        return false;
    const std::optional<QString> password =
        m_passwords.load(dir, kPasswordKey, m_prefs.passwordPlace);
    if (password)
        m_prefs.publisher.password = *password;
    return password.has_value();
}

QString MqttControl::passwordPlaceText() const {
    // The ui:: is needed: the member function of the same name hides the free one that takes the
    // place and the path.
    return m_prefs.rememberPassword
               ? ui::passwordPlaceText(m_prefs.passwordPlace,
                                       PasswordStore::filePath(m_desk.settingsDir()))
               : QString();
}

void MqttControl::load() {
    const std::unique_ptr<QSettings> settings = m_desk.preferences();
    // m_prefs must be filled first, since loadPassword() reads from it whether and where a
    // password is kept and puts the password into it.
    m_prefs = loadMqttPreferences(*settings);
    // This runs even with publishing off, so that an old password still leaves the file and the
    // dialog can show a remembered one.
    const bool remembered = loadPassword(*settings);
    if (!m_prefs.enabled)
        return;
    // Without a user name the login is anonymous and needs no password, so publishing starts
    // directly. The prompt is queued so that load() returns before a modal box opens.
    if (!m_prefs.publisher.user.isEmpty() && !remembered)
        QMetaObject::invokeMethod(this, &MqttControl::askPasswordAndStart, Qt::QueuedConnection);
    else
        startPublishing();
}

void MqttControl::askPasswordAndStart() {
    const std::optional<QString> password = askPassword(
        tr("MQTT 代理 %1 用户 %2 的密码：").arg(m_prefs.publisher.url, m_prefs.publisher.user));
    // Only a cancelled prompt ends here; an empty password that was confirmed goes on to the
    // broker. The enabled flag is left on, so the question comes again at the next start.
    if (!password) {
        m_offNote = tr("MQTT 未启用（未输入密码）");
        showState();
        return;
    }
    m_prefs.publisher.password = *password;
    startPublishing();
}

// The steps that can fail come first: the check, then storing the password. m_prefs and the file
// change only after both, so a returned problem leaves the preferences in use as they were.
QString MqttControl::apply(const MqttPreferences& preferences) {
    if (const QString problem = mqttProblem(preferences); !problem.isEmpty())
        return problem;
    // Refused counts as not running, so confirming the same settings after a refused login tries
    // again. Waiting for the broker counts as running.
    const bool running =
        publisher.state() != mqtt::State::Off && publisher.state() != mqtt::State::Refused;
    // This has to be worked out before m_prefs is replaced below, or the new settings would be
    // compared with themselves.
    const bool unchanged = m_prefs.enabled && sameBroker(m_prefs.publisher, preferences.publisher);
    MqttPreferences next = preferences;
    const QString dir = m_desk.settingsDir();
    // The place given by the caller is ignored, as it follows from what happens to the password
    // here.
    next.passwordPlace = PasswordPlace::None;
    if (next.rememberPassword && !next.publisher.password.isEmpty()) {
        next.passwordPlace = m_passwords.save(dir, kPasswordKey, next.publisher.password);
        if (next.passwordPlace == PasswordPlace::None)
            return tr("密码无法保存：系统密钥环不可用，%1 也无法写入")
                .arg(PasswordStore::filePath(dir));
    } else if (m_prefs.passwordPlace != PasswordPlace::None) {
        // Reached when the password is no longer to be remembered or was left empty: the stored
        // copy is removed, so it cannot be loaded again later.
        m_passwords.forget(dir, kPasswordKey);
    }
    m_prefs = next;
    m_desk.savePreferences([this](QSettings& s) { saveMqttPreferences(s, m_prefs); });
    // Switching off stops the publisher. When publishing stays on, it restarts only if needed:
    // ticking only the remember box leaves the connection up, while a new prefix makes it start
    // again.
    if (!m_prefs.enabled) {
        m_offNote.clear();
        publisher.stop();
        showState();
    } else if (!(running && unchanged)) {
        startPublishing();
    }
    return {};
}

// The old note is cleared before start(), because a bad setting makes start() report an error that
// sets a new one. The stations are added to a copy, so m_prefs holds only what the user set.
void MqttControl::startPublishing() {
    m_offNote.clear();
    mqtt::PublisherSettings settings = m_prefs.publisher;
    settings.stations = m_stations;
    publisher.start(settings);
    showState();
}

void MqttControl::publish(const core::Reading& reading) {
    // After a refused login nothing is sent until the settings change.
    if (publisher.state() == mqtt::State::Off || publisher.state() == mqtt::State::Refused)
        return;
    publisher.publish(reading);
    // A running timer is not started again: readings that arrive faster than the interval would
    // otherwise keep putting the update off.
    if (!m_refresh.isActive())
        m_refresh.start();
}

// The list is kept for the next start and also handed to the publisher now, so it does not matter
// whether stations or publishing come first.
void MqttControl::setStations(const QList<commands::BusStation>& stations) {
    m_stations.clear();
    for (const commands::BusStation& s : stations)
        m_stations.append({s.address, s.name});
    publisher.setStations(m_stations);
}

void MqttControl::showState() {
    using mqtt::State;
    const State state = publisher.state();
    commands::StripTone tone = commands::StripTone::Normal;
    // Connected with a reason: the broker refuses the readings; off with a
    // note: enabled, but it cannot start.
    if (state == State::Waiting || state == State::Refused || !publisher.reason().isEmpty() ||
        (state == State::Off && !m_offNote.isEmpty()))
        tone = commands::StripTone::Fault;
    else if (state == State::Connected)
        tone = commands::StripTone::Good;
    // The strip shows the queue, or the state when nothing waits; its colour
    // tells the state, the full text the reason.
    const int queued = publisher.queuedCount();
    if (state == State::Off)
        m_status.set(commands::StripItem::Mqtt, m_offNote, tone,
                     m_offNote.isEmpty() ? QString() : tr("MQTT 无法启动"));
    else
        m_status.set(commands::StripItem::Mqtt, mqtt::statusText(state, queued, publisher.reason()),
                     tone, queued > 0 ? tr("MQTT 排队 %1").arg(queued) : mqtt::stateText(state, 0));
    // A queue still draining after a reconnect counts down without readings.
    if (state == State::Connected && publisher.queuedCount() > 0 && !m_refresh.isActive())
        m_refresh.start();
}

} // namespace ui
