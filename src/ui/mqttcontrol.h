// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/busstations.h"
#include "mqtt/publisher.h"
#include "mqtt/settings.h"
#include "passwordstore.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QTimer>

class QSettings;
class QWidget;

namespace commands {
class StripStatus;
}

namespace ui {

class Desk;

// What the window keeps of MQTT publishing in sensortool.ini.
struct MqttPreferences {
    bool enabled = false;
    // The password is kept with this, in the keychain or a file of its own
    // (never in sensortool.ini); otherwise it is asked at each start and held
    // in memory only.
    bool rememberPassword = false;
    // Where the remembered password lies; None when none is.
    PasswordPlace passwordPlace = PasswordPlace::None;
    mqtt::PublisherSettings publisher;
};

// Keys in sensortool.ini.
namespace mqttkeys {
inline constexpr const char* kEnabled = "mqtt/enabled";
inline constexpr const char* kUrl = "mqtt/url";
inline constexpr const char* kCaFile = "mqtt/caFile";
inline constexpr const char* kClientId = "mqtt/clientId";
inline constexpr const char* kUser = "mqtt/user";
inline constexpr const char* kRememberPassword = "mqtt/rememberPassword";
inline constexpr const char* kPasswordPlace = "mqtt/passwordStore"; // keychain or file
// Where earlier versions kept a remembered password: moved out on load.
inline constexpr const char* kPassword = "mqtt/password";
inline constexpr const char* kPrefix = "mqtt/prefix";
inline constexpr const char* kOfflineAfter = "mqtt/offlineAfter";
// Home Assistant discovery under its default prefix, on or off.
inline constexpr const char* kHaDiscovery = "mqtt/haDiscovery";
} // namespace mqttkeys

inline constexpr int kMinOfflineAfter = 1;
inline constexpr int kMaxOfflineAfter = 1000;

// Reads the preferences but the password, which sensortool.ini does not hold.
MqttPreferences loadMqttPreferences(const QSettings& settings);
// Writes the preferences and where the password lies, never the password.
void saveMqttPreferences(QSettings& settings, const MqttPreferences& preferences);
// Why the preferences cannot be used (the broker URL, the prefix, the CA
// file), or empty when they can. A URL is needed only to publish.
QString mqttProblem(const MqttPreferences& preferences);

// The window's MQTT publishing: the preferences, the one publisher every
// reading handed to publish() goes to while publishing is on, and the strip
// item with the broker's state. A clean offline when the window closes.
class MqttControl : public QObject {
    Q_OBJECT
public:
    // Keeps its preferences with `desk`, shows its state in `status` and
    // says offline when `window` closes.
    MqttControl(Desk& desk, commands::StripStatus& status, QWidget& window);
    ~MqttControl() override;

    // Reads the preferences and starts publishing if it was on. When a user
    // name needs a password that is not remembered, asks for it once from the
    // event loop; without an answer publishing stays off.
    void load();

    // The preferences in use, with the password of this run.
    const MqttPreferences& preferences() const { return m_prefs; }
    // Checks, stores and applies new preferences: returns why they cannot be
    // used (nothing changes then), or empty.
    QString apply(const MqttPreferences& preferences);

    // Asks for the broker's password; nothing when the user cancels. A small
    // password prompt; tests answer it themselves.
    std::function<std::optional<QString>(const QString& prompt)> askPassword;

    // The desktop's keychain by default; tests put one of their own.
    void setKeychain(std::unique_ptr<SecretStore> keychain) {
        m_passwords.setKeychain(std::move(keychain));
    }
    // What the dialog says of where the remembered password lies.
    QString passwordPlaceText() const;

    // Publishes a reading, of the window's poll or of another station.
    void publish(const core::Reading& reading);
    // The bus view's stations, announced by name to Home Assistant when
    // discovery is on: at each start of publishing and as the list changes.
    void setStations(const QList<commands::BusStation>& stations);

    mqtt::Publisher publisher;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The remembered password, from its place or from an older sensortool.ini
    // (moved out of it); false when it cannot be had.
    bool loadPassword(QSettings& settings);
    void askPasswordAndStart();
    void startPublishing();
    void showState();

    Desk& m_desk;
    commands::StripStatus& m_status;
    QWidget& m_window;
    MqttPreferences m_prefs;
    PasswordStore m_passwords;
    // Why publishing is off although it is enabled; empty when it is not.
    QString m_offNote;
    QList<mqtt::DiscoveryStation> m_stations;
    // Brings the queue count on the strip up to date a little after readings.
    QTimer m_refresh;
};

} // namespace ui
