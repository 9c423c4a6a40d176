// SPDX-License-Identifier: GPL-3.0-or-later
#include "link.h"

#include <algorithm>
#include <mosquitto.h>
#include <mutex>
#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

namespace mqtt {

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kFirstBackoffMs = 1000;
constexpr int kLastBackoffMs = 30000;
constexpr int kAttemptMs = 10000; // connect and CONNACK, or give the attempt up
constexpr int kCloseWaitMs = 2000;
// Messages handed to the library and not yet acknowledged. Beyond it readings
// stay in our bounded queue, where they are counted, and not in the library's.
constexpr int kWindow = 64;
constexpr int kMessagesPerReading = 6;

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

Link* link(void* self) {
    return static_cast<Link*>(self);
}

QString refusal(int rc) {
    switch (rc) {
    case 1:
        return QCoreApplication::translate("mqtt", "代理不接受 MQTT 3.1.1 协议");
    case 2:
        return QCoreApplication::translate("mqtt", "代理拒绝了客户端标识");
    case 4:
        return QCoreApplication::translate("mqtt", "用户名或密码错误");
    case 5:
        return QCoreApplication::translate("mqtt", "未获授权（用户名或密码错误，或无权连接）");
    default:
        return QCoreApplication::translate("mqtt", "拒绝代码 %1").arg(rc);
    }
}

QByteArray readingJson(const core::Reading& r) {
    QJsonArray values;
    for (const QString& v : r.values)
        values.append(v.isEmpty() ? QJsonValue() : QJsonValue(v.toDouble()));
    QJsonArray registers;
    for (std::uint16_t v : r.registers)
        registers.append(v);
    QJsonObject o{
        {QStringLiteral("time"), core::isoTime(r.time)},
        {QStringLiteral("address"), r.address},
        {QStringLiteral("values"), values},
        {QStringLiteral("registers"), registers},
        {QStringLiteral("verdict"), core::verdictWord(r.verdict)},
        {QStringLiteral("rtt_ms"), r.rttMs ? QJsonValue(*r.rttMs) : QJsonValue()},
    };
    if (r.verdict == core::Verdict::Exception)
        o.insert(QStringLiteral("exception_code"), r.exceptionCode);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

Link::Link(const PublisherSettings& settings, const BrokerAddress& broker,
           std::shared_ptr<ReadingQueue> queue)
    : m_settings(settings), m_broker(broker), m_queue(std::move(queue)), m_retry(this),
      m_misc(this), m_deadline(this) {
    m_retry.setSingleShot(true);
    m_deadline.setSingleShot(true);
    m_misc.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, &Link::attempt);
    connect(&m_misc, &QTimer::timeout, this, &Link::housekeeping);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Neither connected nor refused in time (a host that drops packets).
        mosquitto_disconnect(m_mosq);
        lost();
    });
}

Link::~Link() {
    if (m_mosq)
        mosquitto_destroy(m_mosq);
}

void Link::open() {
    initLibrary();
    const QByteArray id = m_settings.clientId.toUtf8();
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
    if (!m_mosq) {
        setupFailed(QCoreApplication::translate("mqtt", "MQTT 客户端无法创建"));
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Batches are corked (feed()); what is left after one must not wait for
    // the broker's delayed acknowledgement.
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(m_mosq, &Link::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &Link::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &Link::onPublish);
    mosquitto_max_inflight_messages_set(m_mosq, kWindow + kMessagesPerReading);
    if (!m_settings.user.isEmpty()) {
        const QByteArray user = m_settings.user.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        mosquitto_username_pw_set(m_mosq, user.constData(),
                                  password.isEmpty() ? nullptr : password.constData());
    }
    const QByteArray status = (m_settings.prefix + QStringLiteral("/bridge/status")).toUtf8();
    mosquitto_will_set(m_mosq, status.constData(), 7, "offline", 1, true);
    if (m_broker.tls) {
        const QByteArray ca = m_settings.caFile.toLocal8Bit();
        const int rc = ca.isEmpty() ? mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                                    : mosquitto_tls_set(m_mosq, ca.constData(), nullptr, nullptr,
                                                        nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            setupFailed(QCoreApplication::translate("mqtt", "MQTT TLS 设置失败：%1")
                            .arg(QString::fromUtf8(mosquitto_strerror(rc))));
            return;
        }
    }
    attempt();
}

void Link::setupFailed(const QString& message) {
    emit error(message);
    // The publisher showed Connecting from the start; no attempt follows.
    emit stateChanged(State::Off);
}

void Link::attempt() {
    setState(State::Connecting);
    const QByteArray host = m_broker.host.toUtf8();
    // Non-blocking from the first connect(); the socket is driven below the way
    // the library's own loop would drive it.
    if (mosquitto_connect_async(m_mosq, host.constData(), m_broker.port, kKeepAliveSeconds) !=
        MOSQ_ERR_SUCCESS) {
        lost();
        return;
    }
    watch();
    m_deadline.start(kAttemptMs);
}

void Link::watch() {
    const int fd = mosquitto_socket(m_mosq);
    if (fd < 0) {
        lost();
        return;
    }
    m_read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_read, &QSocketNotifier::activated, this, &Link::readable);
    m_write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_write, &QSocketNotifier::activated, this, &Link::writable);
    updateWriteWatch();
    m_misc.start();
}

void Link::unwatch() {
    for (QSocketNotifier** n : {&m_read, &m_write}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater(); // may be the notifier whose signal runs now
            *n = nullptr;
        }
    }
    m_misc.stop();
    m_deadline.stop();
}

void Link::readable() {
#ifdef TCP_QUICKACK
    // The broker may hold acknowledgements back until it sees ours (Nagle);
    // with nothing of ours to send, delayed, ours would stall the window.
    const int fd = mosquitto_socket(m_mosq);
    const int one = 1;
    if (fd >= 0)
        setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
    if (mosquitto_loop_read(m_mosq, 1) != MOSQ_ERR_SUCCESS) {
        lost();
        return;
    }
    updateWriteWatch();
}

void Link::writable() {
    if (mosquitto_loop_write(m_mosq, 1) != MOSQ_ERR_SUCCESS) {
        lost();
        return;
    }
    updateWriteWatch();
}

void Link::housekeeping() {
    if (mosquitto_loop_misc(m_mosq) != MOSQ_ERR_SUCCESS) {
        lost();
        return;
    }
    updateWriteWatch();
}

void Link::updateWriteWatch() {
    if (m_write)
        m_write->setEnabled(mosquitto_want_write(m_mosq));
}

void Link::onConnect(mosquitto*, void* self, int rc) {
    link(self)->connected(rc);
}

void Link::onDisconnect(mosquitto*, void* self, int) {
    link(self)->lost();
}

void Link::onPublish(mosquitto*, void* self, int mid) {
    Link* l = link(self);
    l->m_inFlight = std::max(0, l->m_inFlight - 1);
    if (mid == l->m_statusMid)
        l->m_statusAcked = true;
    l->wake();
}

void Link::connected(int rc) {
    m_deadline.stop();
    if (rc == 3) { // server unavailable: a passing state, try again later
        lost();
        return;
    }
    if (rc != 0) {
        unwatch();
        setState(State::Refused);
        emit error(QCoreApplication::translate("mqtt", "MQTT 代理 %1:%2 拒绝登录：%3，已停止重连")
                       .arg(m_broker.host)
                       .arg(m_broker.port)
                       .arg(refusal(rc)));
        return;
    }
    m_backoffMs = kFirstBackoffMs;
    // Messages of the last connection still unacknowledged go out again
    // first, by the library; the window counts from here.
    m_inFlight = 0;
    for (auto& [address, station] : m_stations)
        station.published = Availability::Unknown;
    publish(m_settings.prefix + QStringLiteral("/bridge/status"), "online", true);
    setState(State::Connected);
    wake();
}

void Link::lost() {
    if (m_closing || m_state == State::Waiting || m_state == State::Refused ||
        m_state == State::Off)
        return;
    unwatch();
    setState(State::Waiting);
    m_retry.start(m_backoffMs);
    m_backoffMs = std::min(m_backoffMs * 2, kLastBackoffMs);
}

void Link::wake() {
    // Out of the library's callbacks, and once however many wakes come.
    if (m_pumpPosted)
        return;
    m_pumpPosted = true;
    QMetaObject::invokeMethod(this, &Link::pump, Qt::QueuedConnection);
}

void Link::pump() {
    m_pumpPosted = false;
    if (m_closing)
        return;
    feed();
    updateWriteWatch();
}

void Link::feed() {
    if (m_state != State::Connected)
        return;
    // Each message is a write of its own; corked, the messages of a batch
    // leave in one segment instead of one each, which on loopback is most of
    // the cost.
    cork(true);
    while (m_inFlight < kWindow) {
        std::optional<core::Reading> r = m_queue->take();
        if (!r)
            break;
        send(*r);
    }
    cork(false);
}

void Link::cork(bool on) {
#ifdef TCP_CORK
    const int fd = mosquitto_socket(m_mosq);
    const int value = on ? 1 : 0;
    if (fd >= 0)
        setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
#else
    Q_UNUSED(on)
#endif
}

void Link::send(const core::Reading& r) {
    const QString base = m_settings.prefix + u'/' + QString::number(r.address) + u'/';
    Station& station = m_stations[r.address];
    if (r.ok()) {
        station.failsInRow = 0;
        if (station.published != Availability::Online) {
            publish(base + QStringLiteral("availability"), "online", true);
            station.published = Availability::Online;
        }
        for (std::size_t i = 0; i < r.values.size(); ++i)
            if (!r.values[i].isEmpty())
                publish(base + QLatin1String(core::kChannelNames[i]), r.values[i].toUtf8(), true);
    }
    publish(base + QStringLiteral("json"), readingJson(r), false);
    if (!r.ok() && ++station.failsInRow >= m_settings.offlineAfter &&
        station.published != Availability::Offline) {
        publish(base + QStringLiteral("availability"), "offline", true);
        station.published = Availability::Offline;
    }
}

int Link::publish(const QString& topic, const QByteArray& payload, bool retain) {
    const QByteArray t = topic.toUtf8();
    int mid = 0;
    const int rc = mosquitto_publish(m_mosq, &mid, t.constData(), static_cast<int>(payload.size()),
                                     payload.constData(), 1, retain);
    // A QoS 1 message the library accepted stays with it until acknowledged,
    // across a connection lost meanwhile; only a refused one is gone.
    switch (rc) {
    case MOSQ_ERR_SUCCESS:
    case MOSQ_ERR_NO_CONN:
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_ERRNO:
        ++m_inFlight;
        return mid;
    default:
        qWarning("mqtt: %s not published: %s", t.constData(), mosquitto_strerror(rc));
        return -1;
    }
}

void Link::close() {
    m_closing = true;
    m_retry.stop();
    unwatch();
    if (m_mosq && m_state == State::Connected) {
        // What is queued goes first, then the status. QoS 1 acknowledgements
        // come in order: the status's means everything before it arrived too.
        QDeadlineTimer deadline(kCloseWaitMs);
        while (!m_statusAcked && !deadline.hasExpired()) {
            feed();
            if (m_statusMid < 0 && m_queue->size() == 0)
                m_statusMid =
                    publish(m_settings.prefix + QStringLiteral("/bridge/status"), "offline", true);
            if (mosquitto_loop(m_mosq, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        mosquitto_disconnect(m_mosq);
        while (mosquitto_want_write(m_mosq) && !deadline.hasExpired() &&
               mosquitto_loop(m_mosq, 50, 1) == MOSQ_ERR_SUCCESS) {
        }
    }
    setState(State::Off);
}

void Link::setState(State s) {
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

} // namespace mqtt
