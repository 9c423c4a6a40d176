// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "readingqueue.h"
#include "settings.h"

#include "core/reading.h"

#include <array>
#include <map>
#include <memory>
#include <QObject>
#include <QTimer>
#include <unordered_map>

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property; // libmosquitto's mosquitto_property
class QSocketNotifier;

namespace mqtt {

struct Mosquitto;

// The broker connection, living in the publisher's network thread: a
// libmosquitto client whose socket is watched by socket notifiers of that
// thread's event loop, so that the reconnect timing (1 s doubling to 30 s), the
// refused-login stop and the hand-over from the queue are ours, not the
// library's own loop's. Readings leave the queue in batches (batchMs apart
// while they trickle in, back to back while a backlog drains), each corked
// into one write. It speaks MQTT 5, whose acknowledgements say when the
// broker refuses a message (a topic it does not authorise), and falls back to
// 3.1.1 for a broker that speaks only that. Every member function runs in
// that thread.
class Link : public QObject {
    Q_OBJECT
public:
    Link(const PublisherSettings& settings, const BrokerAddress& broker,
         std::shared_ptr<ReadingQueue> queue);
    ~Link() override;

    void open();
    // New readings wait in the queue: they leave with the next batch.
    void wake();
    // Sends what is queued and the status offline, then disconnects, all
    // within about two seconds; then the link is idle.
    void close();
    // The stations announced to Home Assistant from now on (discovery.h):
    // the new ones at once, those no longer listed cleared.
    void setStations(const QList<mqtt::DiscoveryStation>& stations);

signals:
    // The state and why readings do not get through: while not connected why
    // the last attempt or connection failed, while connected the broker's
    // refusal of the readings; empty when nothing is wrong.
    void stateChanged(mqtt::State state, const QString& reason);
    void error(const QString& message);

private:
    enum class Availability { Unknown, Online, Offline };
    struct Station {
        QByteArray base; // "PREFIX/ADDR/"
        int failsInRow = 0;
        Availability now = Availability::Unknown;       // as the readings so far leave it
        Availability published = Availability::Unknown; // on this connection
        // The newest value of each channel in the batch being sent; empty
        // where the batch has none.
        std::array<QByteArray, core::kValueBoxes> values;
        // Home Assistant discovery (linkdiscovery.cpp).
        int address = 0;
        bool announced = false; // its configs sent on this connection
        QByteArray roundTrip;   // of the newest ok reading of the batch; empty: none
        int failedPolls = 0;
        int failedPublished = -1; // on this connection
    };

    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid, int reasonCode, const mqtt5__property*);
    static void onLog(mosquitto*, void* self, int level, const char* text);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    void setupFailed(const QString& message);
    void attempt();
    void connected(int rc);
    void acknowledged(int mid, int reasonCode);
    // What a library call's failure code means, with the library's own
    // error message of this attempt when it logged one (TLS, say).
    QString failure(int rc) const;
    void lost(const QString& reason);
    void watch();
    void unwatch();
    void read();
    void writable();
    void housekeeping();
    void updateWatches();
    // Sends the next batch within ms, or sooner if one is due sooner.
    void flushWithin(int ms);
    void feed();
    void cork(bool on);
    Station& station(int address);
    // Returns the message id, or -1 when the library refused the message.
    int publish(const QByteArray& topic, const QByteArray& payload, bool retain);
    void setState(State s, const QString& reason = {});
    // Discovery, when its prefix is set: every listed or known station's
    // configs after a connect, and those of other stations the broker still
    // holds cleared, a station's with its first batch, its
    // diagnostics counted per reading and sent with each batch.
    bool discovering() const { return !m_settings.discoveryPrefix.isEmpty(); }
    void announceAll();
    void announce(Station& s);
    void noteDiagnostics(Station& s, const core::Reading& r);
    void publishDiagnostics(Station& s);
    // A config of this bus the broker holds, of this run or an earlier one:
    // cleared when its station is neither listed nor announced.
    void heard(const QByteArray& topic, bool empty);

    const PublisherSettings m_settings;
    const BrokerAddress m_broker;
    const std::shared_ptr<ReadingQueue> m_queue;
    const Mosquitto* const m_lib; // loaded before a link is made (Publisher::start())
    mosquitto* m_mosq = nullptr;
    State m_state = State::Off;
    QString m_reason;
    QString m_libraryError; // the first the library logged in this attempt
    int m_protocol;         // MQTT 5, or 3.1.1 for a broker without it
    QSocketNotifier* m_read = nullptr;
    QSocketNotifier* m_write = nullptr;
    QTimer m_retry;    // backoff before the next attempt
    QTimer m_misc;     // keep-alive and retries inside libmosquitto
    QTimer m_deadline; // an attempt that neither connects nor fails
    QTimer m_flush;    // the next batch
    int m_backoffMs = 1000;
    int m_inFlight = 0;        // handed to the library, not yet acknowledged
    bool m_windowFull = false; // the last batch stopped at the window, not the queue's end
    bool m_closing = false;
    int m_statusMid = -1; // the offline status of close()
    bool m_statusAcked = false;
    std::map<int, Station> m_stations;
    // The json messages of readings not acknowledged yet, by message id: the topic.
    std::unordered_map<int, QByteArray> m_readingsSent;
    QList<DiscoveryStation> m_listed; // announced to Home Assistant whether read or not
};

} // namespace mqtt
