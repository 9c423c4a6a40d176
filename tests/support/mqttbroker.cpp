// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqttbroker.h"

#include "peerlifetime.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

// Binds to port 0, so the system picks a free port, and reads the choice back with getsockname.
// The socket is closed again, so the port is free on return but not reserved. 0 means failure,
// which start() checks for.
int freeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

MqttBroker::MqttBroker(const QString& dir)
    : m_dir(dir), m_logPath(QDir(dir).filePath(QStringLiteral("mosquitto.log"))),
      m_port(freeLoopbackPort()) {
    // Merged, so that the warning in start() also shows what the broker wrote to standard error.
    m_proc.setProcessChannelMode(QProcess::MergedChannels);
    endWithTest(m_proc);
}

MqttBroker::~MqttBroker() {
    stop();
}

// Takes effect at the next start(), which writes the path into the configuration. The call blocks
// until mosquitto_passwd has ended.
void MqttBroker::requireLogin(const QString& user, const QString& password) {
    m_passwordFile = QDir(m_dir).filePath(QStringLiteral("passwords"));
    QFile::remove(m_passwordFile);
    QProcess::execute(QStringLiteral("mosquitto_passwd"),
                      {QStringLiteral("-c"), QStringLiteral("-b"), m_passwordFile, user, password});
}

void MqttBroker::allowPublishingOnly(const QString& user, const QString& topic) {
    m_aclFile = QDir(m_dir).filePath(QStringLiteral("acl"));
    QFile f(m_aclFile);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral("user %1\ntopic write %2\n").arg(user, topic).toUtf8());
}

bool MqttBroker::start() {
    if (m_port == 0)
        return false;
    // As root the broker would drop to its own user, who may not write here.
    const passwd* me = getpwuid(geteuid());
    // Written anew at each start, so settings changed between two runs apply to the later one.
    QString conf = QStringLiteral("listener %1 127.0.0.1\n"
                                  "log_dest file %2\n"
                                  "log_type error\nlog_type warning\n"
                                  "log_type notice\nlog_type information\n")
                       .arg(m_port)
                       .arg(m_logPath);
    // Unbounded queues for the clients away. Not with an ACL: mosquitto
    // 2.0.11 then drops an MQTT 5 client at the first refused publish.
    if (m_aclFile.isEmpty())
        conf += QStringLiteral("max_queued_messages 0\n");
    if (me)
        conf += QStringLiteral("user %1\n").arg(QString::fromLocal8Bit(me->pw_name));
    if (m_passwordFile.isEmpty())
        conf += QStringLiteral("allow_anonymous true\n");
    else
        conf += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(m_passwordFile);
    if (!m_aclFile.isEmpty())
        conf += QStringLiteral("acl_file %1\n").arg(m_aclFile);
    if (m_persistent)
        conf += QStringLiteral("persistence true\npersistence_location %1/\n").arg(m_dir);
    const QString confPath = QDir(m_dir).filePath(QStringLiteral("mosquitto.conf"));
    QFile f(confPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(conf.toUtf8());
    // Closing flushes the text to disk before the broker reads it.
    f.close();

    // The log covers earlier runs too, so the search begins at its present end; otherwise the "
    // running" of a previous run would end the wait at once.
    const qsizetype from = log().size();
    m_proc.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), confPath});
    if (!m_proc.waitForStarted(5000))
        return false;
    // It says so once its listener is open; it writes its log file line by line.
    QDeadlineTimer deadline(10000);
    while (!log().mid(from).contains(QStringLiteral(" running"))) {
        // A broker that has already exited ends the wait early instead of using up the ten
        // seconds.
        if (m_proc.state() != QProcess::Running || deadline.hasExpired()) {
            qWarning("mosquitto did not start: %s%s", qPrintable(log().mid(from)),
                     m_proc.readAll().constData());
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

void MqttBroker::stop() {
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.terminate();
    // SIGTERM leaves the broker five seconds to save its state; only then is it killed.
    if (!m_proc.waitForFinished(5000)) {
        m_proc.kill();
        m_proc.waitForFinished(2000);
    }
}

QString MqttBroker::log() const {
    QFile f(m_logPath);
    // A log file that does not exist yet reads as empty, so the first start() searches from 0.
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

int MqttBroker::connections() const {
    return static_cast<int>(log().count(QStringLiteral("New connection from")));
}

namespace {

// Turns the pointer given to mosquitto_new back into the object, since the library's callbacks are
// plain functions.
MqttSubscriber* subscriber(void* self) {
    return static_cast<MqttSubscriber*>(self);
}

} // namespace

MqttSubscriber::MqttSubscriber(int port, const QString& filter, const QString& clientId,
                               bool persistent)
    : m_filter(filter.toUtf8()) {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
    const QByteArray id = clientId.toUtf8();
    // The third argument is the clean session flag, hence the negation. Without an id the library
    // makes up a random one, which it allows only for a clean session, so a persistent subscriber
    // needs a clientId.
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), !persistent, this);
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &MqttSubscriber::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttSubscriber::onDisconnect);
    mosquitto_subscribe_callback_set(m_mosq, &MqttSubscriber::onSubscribe);
    mosquitto_message_callback_set(m_mosq, &MqttSubscriber::onMessage);
    // A fixed delay of one second between attempts, without backoff, so a restarted broker is soon
    // found again.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    mosquitto_connect_async(m_mosq, "127.0.0.1", port, 30);
    // Starts the network thread, which runs the callbacks from here on; they are therefore all set
    // before.
    mosquitto_loop_start(m_mosq);
}

MqttSubscriber::~MqttSubscriber() {
    // The disconnect lets the network thread end, and loop_stop, not forced, waits for that. Only
    // then may the client be freed, as no callback can still reach this object.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
}

QList<MqttSubscriber::Message> MqttSubscriber::messages() const {
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QList<QByteArray> MqttSubscriber::payloads(const QString& topic) const {
    QList<QByteArray> out;
    // Walks the copy messages() returns, so the mutex is not held while filtering.
    for (const Message& m : messages())
        if (m.topic == topic)
            out.append(m.payload);
    return out;
}

void MqttSubscriber::onConnect(mosquitto* mosq, void* self, int rc) {
    // Subscribing here rather than once in the constructor renews the subscription after each
    // reconnect.
    if (rc == 0)
        mosquitto_subscribe(mosq, nullptr, subscriber(self)->m_filter.constData(), 1);
}

void MqttSubscriber::onDisconnect(mosquitto*, void* self, int) {
    subscriber(self)->m_subscribed = false;
}

void MqttSubscriber::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    subscriber(self)->m_subscribed = true;
}

void MqttSubscriber::onMessage(mosquitto*, void* self, const mosquitto_message* m) {
    MqttSubscriber* s = subscriber(self);
    // The library frees the message after the callback, so topic and payload are copied, before
    // the lock is taken to keep it short.
    Message msg{QString::fromUtf8(m->topic),
                QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain};
    QMutexLocker lock(&s->m_mutex);
    s->m_messages.append(std::move(msg));
}
