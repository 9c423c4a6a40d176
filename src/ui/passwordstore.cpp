// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwordstore.h"

#include "serial/outputfile.h"
#include "serial/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <qt6keychain/keychain.h>
#include <QTimer>

namespace ui {

namespace {

constexpr const char* kService = "sensortool";
constexpr const char* kFileName = "mqtt-password";
// A secret service that has to start or to ask for the keyring's unlocking
// gets this long; the window stays responsive meanwhile.
constexpr int kKeychainWaitMs = 5000;

class QtKeychainStore : public SecretStore {
public:
    bool write(const QString& key, const QString& secret) override {
        auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
        job->setTextData(secret);
        return run(job, key).has_value();
    }

    std::optional<QString> read(const QString& key) override {
        return run(new QKeychain::ReadPasswordJob(QString::fromLatin1(kService)), key);
    }

    void remove(const QString& key) override {
        run(new QKeychain::DeletePasswordJob(QString::fromLatin1(kService)), key);
    }

private:
    // Runs the job, waiting for it at most kKeychainWaitMs: the text it read
    // (empty for a write or a removal), or nothing when it failed or did not
    // finish. A job still running then deletes itself when it ends.
    static std::optional<QString> run(QKeychain::Job* job, const QString& key) {
        job->setAutoDelete(true);
        job->setInsecureFallback(false); // never QtKeychain's own plain-text file
        job->setKey(key);
        QEventLoop loop;
        std::optional<QString> result;
        bool finished = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
            finished = true;
            if (j->error() == QKeychain::NoError) {
                const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j);
                result = read ? read->textData() : QString();
            }
            loop.quit();
        });
        QTimer::singleShot(kKeychainWaitMs, &loop, &QEventLoop::quit);
        job->start();
        if (!finished)
            loop.exec();
        return result;
    }
};

// A password is short; a file holding more is not one.
constexpr qint64 kPasswordReadLimit = 64 * 1024;

// Writes bytes to a file its owner alone may read: made with those rights,
// and an older file brought to them before anything goes in. A link there
// is refused, or the secret would land wherever it points; so is a FIFO,
// a device or a folder, which the opening would block on or destroy.
bool writeOwnerOnly(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).isSymLink() || serial::notARegularFile(path))
        return false;
    QFile f(path);
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly))
        return false;
    bool ok = f.setPermissions(ownerOnly);
    ok = ok && f.write(bytes) == bytes.size() && f.flush();
    f.close();
    if (!ok)
        f.remove();
    return ok;
}

} // namespace

std::unique_ptr<SecretStore> desktopKeychain() {
    return std::make_unique<QtKeychainStore>();
}

QString PasswordStore::filePath(const QString& settingsDir) {
    return QDir(settingsDir).filePath(QString::fromLatin1(kFileName));
}

PasswordPlace PasswordStore::save(const QString& settingsDir, const QString& key,
                                  const QString& password) {
    if (m_keychain && m_keychain->write(key, password)) {
        QFile::remove(filePath(settingsDir));
        return PasswordPlace::Keychain;
    }
    return writeOwnerOnly(filePath(settingsDir), password.toUtf8()) ? PasswordPlace::File
                                                                    : PasswordPlace::None;
}

std::optional<QString> PasswordStore::load(const QString& settingsDir, const QString& key,
                                           PasswordPlace place) {
    switch (place) {
    case PasswordPlace::Keychain:
        return m_keychain ? m_keychain->read(key) : std::nullopt;
    case PasswordPlace::File: {
        // Read as the settings files are: a FIFO there never holds the start.
        const std::optional<QByteArray> bytes =
            serial::readRegularFile(filePath(settingsDir), kPasswordReadLimit);
        if (!bytes)
            return std::nullopt;
        return QString::fromUtf8(*bytes);
    }
    case PasswordPlace::None:
        break;
    }
    return std::nullopt;
}

void PasswordStore::forget(const QString& settingsDir, const QString& key) {
    if (m_keychain)
        m_keychain->remove(key);
    QFile::remove(filePath(settingsDir));
}

QString passwordPlaceText(PasswordPlace place, const QString& filePath) {
    switch (place) {
    case PasswordPlace::Keychain:
        return QCoreApplication::translate("ui::MqttDialog", "密码保存在系统的密钥环中");
    case PasswordPlace::File:
        return QCoreApplication::translate("ui::MqttDialog",
                                           "系统密钥环不可用：密码保存在 %1 中（只有本用户可读）")
            .arg(QDir::toNativeSeparators(filePath));
    case PasswordPlace::None:
        break;
    }
    return {};
}

} // namespace ui
