// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QString>

struct mosquitto;

// A mosquitto broker of a test's own on 127.0.0.1 and a free port, configured
// in a directory the test owns. It can be stopped and started again on the
// same port; with persistence it keeps sessions and queued messages across.
class MqttBroker {
public:
    explicit MqttBroker(const QString& dir);
    ~MqttBroker();

    int port() const { return m_port; }
    qint64 processId() const { return m_proc.processId(); }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }
    // Anonymous clients are refused; only this user and password log in.
    void requireLogin(const QString& user, const QString& password);
    // Logged-in users may publish only below topic (a pattern like "allowed/#").
    void allowPublishingOnly(const QString& user, const QString& topic);
    void setPersistent(bool on) { m_persistent = on; }

    // Starts the broker and waits until it listens.
    bool start();
    // Ends it as an operator would (SIGTERM: it saves its state).
    void stop();
    // Everything it logged until now, over all its runs.
    QString log() const;
    // Network connections it accepted until now.
    int connections() const;

private:
    QString m_dir;
    QString m_logPath;
    int m_port = 0;
    bool m_persistent = false;
    QString m_passwordFile;
    QString m_aclFile;
    QProcess m_proc;
};

// A subscriber on libmosquitto's own network thread, recording everything it
// receives. A persistent one (fixed client id, no clean session) gets what
// arrived for it while it was away.
class MqttSubscriber {
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };

    MqttSubscriber(int port, const QString& filter, const QString& clientId = {},
                   bool persistent = false);
    ~MqttSubscriber();

    bool subscribed() const { return m_subscribed; }
    QList<Message> messages() const;
    QList<QByteArray> payloads(const QString& topic) const;

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int, int, const int*);
    static void onMessage(mosquitto*, void* self, const struct mosquitto_message* m);

    mosquitto* m_mosq = nullptr;
    QByteArray m_filter;
    std::atomic<bool> m_subscribed = false;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
};

// A TCP port on 127.0.0.1 that nothing listens on just now.
int freeLoopbackPort();
