// SPDX-License-Identifier: GPL-3.0-or-later
#include "link.h"

#include "core/readingjson.h"
#include "mosquittolib.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mqtt_protocol.h>
#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif
#include <QCoreApplication>
#include <QDeadlineTimer>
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
// A batch takes as many readings as the window has room for; its retained
// messages (at most five a station) may overshoot it a little.
constexpr int kWindow = 64;

Link* link(void* self) {
    return static_cast<Link*>(self);
}

// A CONNACK's refusal, in the codes of MQTT 3.1.1 (below 128) or MQTT 5.
QString refusal(const Mosquitto& lib, int rc) {
    switch (rc) {
    case 1:
        return QCoreApplication::translate("mqtt", "代理不接受 MQTT 3.1.1 协议");
    case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
        return QCoreApplication::translate("mqtt", "代理不接受 MQTT 5 协议");
    case 2:
    case MQTT_RC_CLIENTID_NOT_VALID:
        return QCoreApplication::translate("mqtt", "代理拒绝了客户端标识");
    case 4:
    case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
        return QCoreApplication::translate("mqtt", "用户名或密码错误");
    case 5:
    case MQTT_RC_NOT_AUTHORIZED:
        return QCoreApplication::translate("mqtt", "未获授权（用户名或密码错误，或无权连接）");
    default:
        return QCoreApplication::translate("mqtt", "拒绝代码 %1（%2）")
            .arg(rc)
            .arg(QString::fromUtf8(lib.mosquitto_reason_string(rc)));
    }
}

// A refusal that passes: the broker cannot take clients just now.
bool passing(int rc) {
    return rc == 3 || rc == MQTT_RC_SERVER_UNAVAILABLE || rc == MQTT_RC_SERVER_BUSY;
}

} // namespace

Link::Link(const PublisherSettings& settings, const BrokerAddress& broker,
           std::shared_ptr<ReadingQueue> queue)
    : m_settings(settings), m_broker(broker), m_queue(std::move(queue)), m_lib(&libmosquitto()),
      m_protocol(MQTT_PROTOCOL_V5), m_retry(this), m_misc(this), m_deadline(this), m_flush(this),
      m_listed(settings.stations) {
    m_retry.setSingleShot(true);
    m_deadline.setSingleShot(true);
    m_flush.setSingleShot(true);
    m_misc.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, &Link::attempt);
    connect(&m_misc, &QTimer::timeout, this, &Link::housekeeping);
    connect(&m_flush, &QTimer::timeout, this, [this] {
        if (m_state != State::Connected)
            return;
        read(); // the acknowledgements of the batch before: room in the window
        feed();
        updateWatches();
    });
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Neither connected nor refused in time (a host that drops packets).
        m_lib->mosquitto_disconnect(m_mosq);
        lost(QCoreApplication::translate("mqtt", "%1 秒内没有应答").arg(kAttemptMs / 1000));
    });
}

Link::~Link() {
    if (m_mosq)
        m_lib->mosquitto_destroy(m_mosq);
}

void Link::open() {
    const QByteArray id = m_settings.clientId.toUtf8();
    // A client id of the user's own asks for a session the broker keeps
    // across connections (clean session off); a random one could never be
    // taken up again.
    m_mosq = m_lib->mosquitto_new(id.isEmpty() ? nullptr : id.constData(), id.isEmpty(), this);
    if (!m_mosq) {
        setupFailed(QCoreApplication::translate("mqtt", "MQTT 客户端无法创建"));
        return;
    }
    m_lib->mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, m_protocol);
    // Batches are corked (feed()); what is left after one must not wait for
    // the broker's delayed acknowledgement.
    m_lib->mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    m_lib->mosquitto_connect_callback_set(m_mosq, &Link::onConnect);
    m_lib->mosquitto_disconnect_callback_set(m_mosq, &Link::onDisconnect);
    m_lib->mosquitto_publish_v5_callback_set(m_mosq, &Link::onPublish);
    m_lib->mosquitto_log_callback_set(m_mosq, &Link::onLog);
    m_lib->mosquitto_message_callback_set(m_mosq, &Link::onMessage);
    // The window is ours (feed()); the library holds nothing back.
    m_lib->mosquitto_max_inflight_messages_set(m_mosq, 0);
    if (!m_settings.user.isEmpty()) {
        const QByteArray user = m_settings.user.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        m_lib->mosquitto_username_pw_set(m_mosq, user.constData(),
                                         password.isEmpty() ? nullptr : password.constData());
    }
    const QByteArray status = (m_settings.prefix + QStringLiteral("/bridge/status")).toUtf8();
    m_lib->mosquitto_will_set(m_mosq, status.constData(), 7, "offline", 1, true);
    if (m_broker.tls) {
        const QByteArray ca = m_settings.caFile.toLocal8Bit();
        const int rc = ca.isEmpty()
                           ? m_lib->mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                           : m_lib->mosquitto_tls_set(m_mosq, ca.constData(), nullptr, nullptr,
                                                      nullptr, nullptr);
        // The library makes its TLS context at the first attempt; later ones
        // must take it as it is, or (with the system's certificates) the
        // library refuses them for want of a CA file.
        if (ca.isEmpty() && rc == MOSQ_ERR_SUCCESS)
            m_lib->mosquitto_int_option(m_mosq, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
        if (rc != MOSQ_ERR_SUCCESS) {
            setupFailed(QCoreApplication::translate("mqtt", "MQTT TLS 设置失败：%1")
                            .arg(QString::fromUtf8(m_lib->mosquitto_strerror(rc))));
            return;
        }
    }
    attempt();
}

void Link::setupFailed(const QString& message) {
    emit error(message);
    // The publisher showed Connecting from the start; no attempt follows.
    emit stateChanged(State::Off, message);
}

void Link::attempt() {
    // The reason of the attempt before stays until this one ends.
    setState(State::Connecting, m_reason);
    m_libraryError.clear();
    const QByteArray host = m_broker.host.toUtf8();
    // Non-blocking from the first connect(); the socket is driven below the way
    // the library's own loop would drive it.
    if (const int rc = m_lib->mosquitto_connect_async(m_mosq, host.constData(), m_broker.port,
                                                      kKeepAliveSeconds);
        rc != MOSQ_ERR_SUCCESS) {
        lost(failure(rc));
        return;
    }
    watch();
    m_deadline.start(kAttemptMs);
}

void Link::watch() {
    const int fd = m_lib->mosquitto_socket(m_mosq);
    if (fd < 0) {
        lost(failure(MOSQ_ERR_NO_CONN));
        return;
    }
    m_read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_read, &QSocketNotifier::activated, this, &Link::read);
    m_write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_write, &QSocketNotifier::activated, this, &Link::writable);
    updateWatches();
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

void Link::read() {
#ifdef TCP_QUICKACK
    // The broker may hold acknowledgements back until it sees ours (Nagle);
    // with nothing of ours to send, delayed, ours would stall a backlog that
    // waits for the window. Between batches they may wait.
    if (m_windowFull) {
        const int fd = m_lib->mosquitto_socket(m_mosq);
        const int one = 1;
        if (fd >= 0)
            setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    }
#endif
    if (const int rc = m_lib->mosquitto_loop_read(m_mosq, 1); rc != MOSQ_ERR_SUCCESS) {
        lost(failure(rc));
        return;
    }
    updateWatches();
}

void Link::writable() {
    if (const int rc = m_lib->mosquitto_loop_write(m_mosq, 1); rc != MOSQ_ERR_SUCCESS) {
        lost(failure(rc));
        return;
    }
    updateWatches();
}

void Link::housekeeping() {
    // Unwatched between batches, the socket is read here too: a broker gone
    // shows within a tick.
    if (m_state == State::Connected) {
        read();
        if (m_state != State::Connected)
            return;
    }
    if (const int rc = m_lib->mosquitto_loop_misc(m_mosq); rc != MOSQ_ERR_SUCCESS) {
        lost(failure(rc));
        return;
    }
    updateWatches();
}

void Link::updateWatches() {
    // Connected, nothing needs the broker's acknowledgements at once but a
    // backlog waiting for the window: they are read with the next batch (or
    // the next housekeeping tick), all in one go, rather than waking this
    // thread for each.
    if (m_read)
        m_read->setEnabled(m_state != State::Connected || m_windowFull);
    if (m_write)
        m_write->setEnabled(m_lib->mosquitto_want_write(m_mosq));
}

void Link::onConnect(mosquitto*, void* self, int rc) {
    link(self)->connected(rc);
}

void Link::onDisconnect(mosquitto*, void* self, int rc) {
    link(self)->lost(link(self)->failure(rc));
}

void Link::onPublish(mosquitto*, void* self, int mid, int reasonCode, const mqtt5__property*) {
    link(self)->acknowledged(mid, reasonCode);
}

void Link::onLog(mosquitto*, void* self, int level, const char* text) {
    // The library says why TLS failed only here ("Unable to load CA
    // certificates", "OpenSSL Error[0]: ..."); the first says the most.
    Link* l = link(self);
    if ((level & MOSQ_LOG_ERR) && l->m_libraryError.isEmpty() && text) {
        QString message = QString::fromUtf8(text).trimmed();
        if (message.startsWith(QStringLiteral("Error: ")))
            message.remove(0, 7);
        l->m_libraryError = message;
    }
}

QString Link::failure(int rc) const {
    const int saved = errno;
    QString why = rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(saved))
                                       : QString::fromUtf8(m_lib->mosquitto_strerror(rc));
    if (!m_libraryError.isEmpty())
        why = QCoreApplication::translate("mqtt", "%1（%2）", "failure (library's message)")
                  .arg(why, m_libraryError);
    return why;
}

void Link::acknowledged(int mid, int reasonCode) {
    m_inFlight = std::max(0, m_inFlight - 1);
    if (mid == m_statusMid)
        m_statusAcked = true;
    if (const auto sent = m_readingsSent.find(mid); sent != m_readingsSent.end()) {
        // MQTT 5 acknowledges a refused message too, with a code from 128 up.
        const bool accepted = reasonCode < 128;
        m_queue->settle(accepted);
        if (m_state == State::Connected) {
            if (!accepted)
                setState(State::Connected,
                         QCoreApplication::translate("mqtt", "代理拒绝发布 %1：%2")
                             .arg(QString::fromUtf8(sent->second),
                                  QString::fromUtf8(m_lib->mosquitto_reason_string(reasonCode))));
            else
                setState(State::Connected);
        }
        m_readingsSent.erase(sent);
    }
    // A backlog goes on once half the window is free, in batches of that
    // size rather than one reading per acknowledgement.
    if (m_windowFull && m_inFlight <= kWindow / 2)
        flushWithin(0);
}

void Link::connected(int rc) {
    m_deadline.stop();
    if (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && m_protocol == MQTT_PROTOCOL_V5) {
        // A broker without MQTT 5: the next attempt speaks 3.1.1, whose
        // acknowledgements cannot tell a refused message.
        m_protocol = MQTT_PROTOCOL_V311;
        m_lib->mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, m_protocol);
        lost(refusal(*m_lib, rc));
        return;
    }
    if (passing(rc)) { // try again later
        lost(refusal(*m_lib, rc));
        return;
    }
    if (rc != 0) {
        unwatch();
        const QString why = refusal(*m_lib, rc);
        setState(State::Refused, why);
        emit error(QCoreApplication::translate("mqtt", "MQTT 代理 %1:%2 拒绝登录：%3，已停止重连")
                       .arg(m_broker.host)
                       .arg(m_broker.port)
                       .arg(why));
        return;
    }
    m_backoffMs = kFirstBackoffMs;
    // Messages of the last connection still unacknowledged go out again
    // first, by the library; the window counts from here.
    m_inFlight = 0;
    for (auto& [address, station] : m_stations)
        station.published = Availability::Unknown;
    publish((m_settings.prefix + QStringLiteral("/bridge/status")).toUtf8(), "online", true);
    announceAll();
    setState(State::Connected);
    // What waited meanwhile goes now, out of the library's callback.
    flushWithin(0);
}

void Link::lost(const QString& reason) {
    if (m_closing || m_state == State::Waiting || m_state == State::Refused ||
        m_state == State::Off)
        return;
    unwatch();
    setState(State::Waiting, reason);
    m_retry.start(m_backoffMs);
    m_backoffMs = std::min(m_backoffMs * 2, kLastBackoffMs);
}

void Link::wake() {
    flushWithin(std::max(m_settings.batchMs, 0));
}

void Link::flushWithin(int ms) {
    if (!m_flush.isActive() || m_flush.remainingTime() > ms)
        m_flush.start(ms);
}

void Link::feed() {
    if (m_state != State::Connected)
        return;
    const int room = std::max(kWindow - m_inFlight, 0);
    const std::vector<core::Reading> batch = m_queue->take(room);
    m_windowFull = static_cast<int>(batch.size()) == room;
    if (batch.empty())
        return;
    // The stations' state as the batch leaves it. The retained topics keep
    // only the last value anyway, so of several readings only the newest
    // value of each channel goes out, and availability once.
    std::vector<Station*> touched;
    for (const core::Reading& r : batch) {
        Station& s = station(r.address);
        if (std::find(touched.begin(), touched.end(), &s) == touched.end())
            touched.push_back(&s);
        noteDiagnostics(s, r);
        if (r.ok()) {
            s.failsInRow = 0;
            s.now = Availability::Online;
            // A channel that held its error reading has no value to publish,
            // not even an older one of the batch.
            for (std::size_t i = 0; i < r.values.size(); ++i)
                if (!r.values[i].isEmpty())
                    s.values[i] = r.values[i].toUtf8();
                else if (r.errorReadings.test(i))
                    s.values[i].clear();
        } else if (++s.failsInRow >= m_settings.offlineAfter ||
                   r.verdict == core::Verdict::NotSent) {
            // A poll not sent: the line is away, the station out of reach now.
            s.now = Availability::Offline;
        }
    }
    // Each message is a write of its own; corked, the messages of a batch
    // leave in one segment instead of one each, which on loopback is most of
    // the cost.
    cork(true);
    for (Station* s : touched) {
        announce(*s);
        const bool changed = s->now != Availability::Unknown && s->now != s->published;
        if (changed && s->now == Availability::Online)
            publish(s->base + "availability", "online", true);
        for (std::size_t i = 0; i < s->values.size(); ++i) {
            if (!s->values[i].isEmpty())
                publish(s->base + core::kChannels[i].key, s->values[i], true);
            s->values[i].clear();
        }
        publishDiagnostics(*s);
        if (changed && s->now == Availability::Offline)
            publish(s->base + "availability", "offline", true);
        s->published = s->now;
    }
    for (const core::Reading& r : batch) {
        QByteArray topic = station(r.address).base + "json";
        if (const int mid = publish(topic, core::readingJson(r), false); mid >= 0)
            m_readingsSent.emplace(mid, std::move(topic));
        else
            m_queue->lose();
    }
    cork(false);
}

void Link::cork(bool on) {
#ifdef TCP_CORK
    const int fd = m_lib->mosquitto_socket(m_mosq);
    const int value = on ? 1 : 0;
    if (fd >= 0)
        setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
#else
    Q_UNUSED(on)
#endif
}

Link::Station& Link::station(int address) {
    Station& s = m_stations[address];
    if (s.base.isEmpty()) {
        s.base = (m_settings.prefix + u'/' + QString::number(address) + u'/').toUtf8();
        s.address = address;
    }
    return s;
}

int Link::publish(const QByteArray& topic, const QByteArray& payload, bool retain) {
    int mid = 0;
    const int rc =
        m_lib->mosquitto_publish(m_mosq, &mid, topic.constData(), static_cast<int>(payload.size()),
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
        qWarning("mqtt: %s not published: %s", topic.constData(), m_lib->mosquitto_strerror(rc));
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
            if (m_statusMid < 0 && m_queue->size() == 0) {
                // Nobody polls the stations from here on: each goes offline.
                for (auto& [address, station] : m_stations) {
                    if (station.published != Availability::Offline)
                        publish(station.base + "availability", "offline", true);
                    station.published = station.now = Availability::Offline;
                }
                m_statusMid =
                    publish((m_settings.prefix + QStringLiteral("/bridge/status")).toUtf8(),
                            "offline", true);
            }
            if (m_lib->mosquitto_loop(m_mosq, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
        }
        m_lib->mosquitto_disconnect(m_mosq);
        while (m_lib->mosquitto_want_write(m_mosq) && !deadline.hasExpired() &&
               m_lib->mosquitto_loop(m_mosq, 50, 1) == MOSQ_ERR_SUCCESS) {
        }
    }
    setState(State::Off);
}

void Link::setState(State s, const QString& reason) {
    if (m_state == s && m_reason == reason)
        return;
    m_state = s;
    m_reason = reason;
    emit stateChanged(s, reason);
}

} // namespace mqtt
