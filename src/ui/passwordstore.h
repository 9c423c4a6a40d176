// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <QString>

namespace ui {

// Where a remembered password lies.
enum class PasswordPlace { None, Keychain, File };

// The desktop's store of secrets (the secret service on Linux, the
// credential store on Windows), one secret per key. Each call waits a few
// seconds at most; a store that does not answer in time counts as failed.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // False when the store is not there, refused, or did not answer.
    virtual bool write(const QString& key, const QString& secret) = 0;
    // Nothing when there is no such secret or the store did not answer.
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void remove(const QString& key) = 0;
};

// The store of the desktop through QtKeychain, under the service "sensortool".
std::unique_ptr<SecretStore> desktopKeychain();

// A remembered password: in the desktop's keychain where it answers, else in
// a file only its owner may read (mode 0600) in the settings folder. Never in
// sensortool.ini.
class PasswordStore {
public:
    explicit PasswordStore(std::unique_ptr<SecretStore> keychain)
        : m_keychain(std::move(keychain)) {}

    void setKeychain(std::unique_ptr<SecretStore> keychain) { m_keychain = std::move(keychain); }
    // Stores the password where it can and removes it from the other place;
    // returns where it went (None when neither took it).
    PasswordPlace save(const QString& settingsDir, const QString& key, const QString& password);
    // The password stored in place; nothing when it is not there (any more).
    std::optional<QString> load(const QString& settingsDir, const QString& key,
                                PasswordPlace place);
    // Removes it from both places.
    void forget(const QString& settingsDir, const QString& key);
    // The file of the fallback in the settings folder.
    static QString filePath(const QString& settingsDir);

private:
    std::unique_ptr<SecretStore> m_keychain;
};

// What the MQTT dialog says of where the password lies.
QString passwordPlaceText(PasswordPlace place, const QString& filePath);

} // namespace ui
