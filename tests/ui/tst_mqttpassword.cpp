// SPDX-License-Identifier: GPL-3.0-or-later
// A remembered MQTT password: in the desktop's keychain when one answers (a
// keychain of the test's own), else in a file only its owner may read in the
// settings folder (the desktop's keychain without a session bus, as in CI);
// never in sensortool.ini nor in any other file, message or log; the dialog
// says where it lies; one an older version left in sensortool.ini is moved out.
#include "ui/mqttcontrol.h"
#include "ui/mqttdialog.h"
#include "ui/passwordstore.h"
#include "ui/preferences.h"
#include "ui/strip.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <sys/stat.h>

namespace {

const QString kPassword = QStringLiteral("s3cret-pw-7f2");

// Every message Qt was given while the tests ran.
QStringList g_log;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log << message;
}

// A keychain that answers, its secrets shared by the windows of one test.
class FakeKeychain : public ui::SecretStore {
public:
    explicit FakeKeychain(std::shared_ptr<QMap<QString, QString>> secrets)
        : m_secrets(std::move(secrets)) {}
    bool write(const QString& key, const QString& secret) override {
        m_secrets->insert(key, secret);
        return true;
    }
    std::optional<QString> read(const QString& key) override {
        if (!m_secrets->contains(key))
            return std::nullopt;
        return m_secrets->value(key);
    }
    void remove(const QString& key) override { m_secrets->remove(key); }

private:
    std::shared_ptr<QMap<QString, QString>> m_secrets;
};

using Secrets = std::shared_ptr<QMap<QString, QString>>;

ui::MqttDialog* openDialog(ui::FrmMain& w) {
    for (QToolButton* b : w.strip()->findChildren<QToolButton*>())
        if (b->text() == "MQTT") {
            b->click();
            return qobject_cast<ui::MqttDialog*>(w.workbench()->window("MQTT"));
        }
    return nullptr;
}

// The files below dir, at any depth, that hold the text.
QStringList filesHolding(const QString& dir, const QString& text) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
            out << f.fileName();
    }
    return out;
}

int mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A new window on the fixture's folder, with the test's keychain if any, loaded.
void restart(WindowFixture& f, const Secrets& secrets) {
    f.w->close();
    f.w.reset();
    f.w = std::make_unique<ui::FrmMain>(f.comm, f.messages, f.dir.path(), f.dir.path());
    if (secrets)
        f.w->workbench()->mqtt->setKeychain(std::make_unique<FakeKeychain>(secrets));
    f.w->load();
}

} // namespace

class TestMqttPassword : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // No session bus, whatever the machine has: the desktop's keychain
        // cannot answer, as on CI.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                QFile::encodeName("unix:path=" + m_noBus.filePath("no-bus")));
        qInstallMessageHandler(keepMessage);
    }

    void cleanupTestCase() {
        qInstallMessageHandler(nullptr);
        QVERIFY2(!g_log.join('\n').contains(kPassword), qPrintable(g_log.join('\n')));
    }

    void rememberedPasswordLiesWhereTheDialogSays_data() {
        QTest::addColumn<bool>("keychain"); // a keychain that answers
        QTest::newRow("no keychain answers") << false;
        QTest::newRow("the keychain answers") << true;
    }

    void rememberedPasswordLiesWhereTheDialogSays() {
        QFETCH(bool, keychain);
        const Secrets secrets = keychain ? std::make_shared<QMap<QString, QString>>() : nullptr;
        WindowFixture f;
        if (secrets)
            f.w->workbench()->mqtt->setKeychain(std::make_unique<FakeKeychain>(secrets));
        f.startWith(1, 9600);
        const QString ini = ui::preferencesFilePath(f.dir.path());
        const QString file = f.dir.filePath("mqtt-password");

        ui::MqttDialog* d = openDialog(*f.w);
        QVERIFY(d);
        QVERIFY(d->passwordPlaceLabel()->isHidden());
        d->urlEdit()->setText("mqtt://127.0.0.1:1");
        d->userEdit()->setText("rig");
        d->passwordEdit()->setText(kPassword);
        d->rememberBox()->setChecked(true);
        d->okButton()->click();
        QVERIFY2(!d->isVisible(), qPrintable(d->messageLabel()->text()));

        QVERIFY(fileText(ini).contains("rig"));
        QVERIFY(!fileText(ini).contains("password="));
        if (keychain) {
            QCOMPARE(secrets->value("mqtt"), kPassword);
            QVERIFY(!QFile::exists(file));
            QCOMPARE(filesHolding(f.dir.path(), kPassword), QStringList());
        } else {
            QCOMPARE(mode(file), 0600);
            QCOMPARE(fileText(file), kPassword);
            QCOMPARE(filesHolding(f.dir.path(), kPassword), QStringList{file});
        }

        // The dialog says where it lies, and a new window has it.
        d = openDialog(*f.w);
        QVERIFY(d);
        QVERIFY(d->passwordPlaceLabel()->isVisible());
        const QString where = d->passwordPlaceLabel()->text();
        if (keychain)
            QCOMPARE(where, QString("密码保存在系统的密钥环中"));
        else
            QVERIFY2(where.contains("只有本用户可读") && where.contains(file), qPrintable(where));
        d->reject();
        restart(f, secrets);
        d = openDialog(*f.w);
        QVERIFY(d);
        QCOMPARE(d->passwordEdit()->text(), kPassword);
        QVERIFY(d->rememberBox()->isChecked());

        // Not remembered any more: gone from everywhere.
        d->rememberBox()->setChecked(false);
        d->okButton()->click();
        QVERIFY(!d->isVisible());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(filesHolding(f.dir.path(), kPassword), QStringList());
        if (secrets)
            QVERIFY(secrets->isEmpty());
        QVERIFY(!f.messages.texts().join('|').contains(kPassword));
    }

    // An older version wrote the password into sensortool.ini: the first
    // start moves it to where remembered passwords lie.
    // Where no keychain answers, the file fallback takes only a regular file
    // or a new one: through a link the password would land wherever the link
    // points, and a FIFO would block the save and the start's read.
    void fallbackFileThatIsNoFileIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void fallbackFileThatIsNoFileIsRefused() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString file = ui::PasswordStore::filePath(dir.path());
        const QString target = dir.filePath("elsewhere");
        if (kind == u"link") {
            QFile t(target);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("old");
        }
        if (kind == u"link" || kind == u"dangling")
            QVERIFY(QFile::link(target, file));
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir("mqtt-password"));
        ui::PasswordStore store(nullptr);
        QCOMPARE(store.save(dir.path(), "mqtt", kPassword), ui::PasswordPlace::None);
        QFile t(target);
        if (kind == u"link") {
            QVERIFY(t.open(QIODevice::ReadOnly));
            QCOMPARE(t.readAll(), QByteArray("old"));
        } else {
            QVERIFY(!t.exists());
        }
        QVERIFY(kind == u"folder" || kind == u"fifo" || QFileInfo(file).isSymLink());
        if (kind != u"link")
            QCOMPARE(store.load(dir.path(), "mqtt", ui::PasswordPlace::File), std::nullopt);
    }

    void passwordOfAnOlderIniIsMovedOut_data() {
        QTest::addColumn<bool>("keychain");
        QTest::newRow("no keychain answers") << false;
        QTest::newRow("the keychain answers") << true;
    }

    void passwordOfAnOlderIniIsMovedOut() {
        QFETCH(bool, keychain);
        const Secrets secrets = keychain ? std::make_shared<QMap<QString, QString>>() : nullptr;
        WindowFixture f;
        if (secrets)
            f.w->workbench()->mqtt->setKeychain(std::make_unique<FakeKeychain>(secrets));
        const QString ini = ui::preferencesFilePath(f.dir.path());
        {
            QSettings old(ini, QSettings::IniFormat);
            old.setValue("mqtt/url", "mqtt://127.0.0.1:1");
            old.setValue("mqtt/user", "rig");
            old.setValue("mqtt/rememberPassword", true);
            old.setValue("mqtt/password", kPassword);
        }
        QVERIFY(fileText(ini).contains(kPassword));
        f.startWith(1, 9600);

        QVERIFY(!fileText(ini).contains(kPassword));
        QVERIFY(!fileText(ini).contains("password="));
        const QString file = f.dir.filePath("mqtt-password");
        if (keychain) {
            QCOMPARE(secrets->value("mqtt"), kPassword);
            QCOMPARE(filesHolding(f.dir.path(), kPassword), QStringList());
        } else {
            QCOMPARE(mode(file), 0600);
            QCOMPARE(filesHolding(f.dir.path(), kPassword), QStringList{file});
        }
        ui::MqttDialog* d = openDialog(*f.w);
        QVERIFY(d);
        QCOMPARE(d->passwordEdit()->text(), kPassword);
        QVERIFY(d->passwordPlaceLabel()->isVisible());
    }

private:
    QTemporaryDir m_noBus;
};

QTEST_MAIN(TestMqttPassword)
#include "tst_mqttpassword.moc"
