// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery.h"

#include "core/channels.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mqtt {

namespace {

// Home Assistant's view of each channel, in the order of core::kChannels.
struct ChannelClass {
    const char* name;
    const char* deviceClass;
    const char* unit;
};
// Paired with core::kChannels by index alone: a channel moved or inserted there needs the same
// change here, or its values are announced with another quantity's name and unit.
constexpr std::array<ChannelClass, core::kValueBoxes> kChannelClasses = {{
    {"Illuminance", "illuminance", "lx"},
    {"Temperature", "temperature", "°C"},
    {"Humidity", "humidity", "%"},
    {"Wind speed", "wind_speed", "m/s"},
}};

// The decimals a channel's value box shows at most.
int decimals(core::Scaling scaling) {
    switch (scaling) {
    case core::Scaling::Whole:
        return 0;
    case core::Scaling::Hundredths:
        return 2;
    }
    // Any other scaling counts as whole numbers.
    return 0;
}

std::vector<DiscoveryEntity> makeEntities() {
    std::vector<DiscoveryEntity> out;
    for (std::size_t i = 0; i < core::kChannels.size(); ++i) {
        const core::Channel& c = core::kChannels[i];
        const ChannelClass& k = kChannelClasses[i];
        // The key serves twice: it ends the unique id, and it names the state topic. Link::feed()
        // publishes a channel's values below the station's base under the same key, which is where
        // the entity listens.
        out.push_back({c.key, k.name, c.key, k.deviceClass, k.unit, "measurement",
                       decimals(c.scaling), false});
    }
    out.push_back({"rtt", "Round trip", kRoundTripKey, "duration", "ms", "measurement", 1, true});
    // Counted from the tool's start: a restart is a reset, which
    // total_increasing takes as such.
    out.push_back({"failed_polls", "Failed polls", kFailedPollsKey, nullptr, nullptr,
                   "total_increasing", 0, true});
    return out;
}

// The address comes first because discoveryAddress() reads it back up to the first underscore; an
// object may hold more of them, as in "7_failed_polls".
QByteArray objectId(int address, const DiscoveryEntity& e) {
    return QByteArray::number(address) + '_' + e.object;
}

// discoveryConfigs() and discoveryRemoval() both take their topics from here, so a removal hits
// exactly the retained message it is meant to clear. discoverySubscription() and
// discoveryAddress() spell out the same path themselves and must change with it.
QByteArray configTopic(const PublisherSettings& settings, int address, const DiscoveryEntity& e) {
    return settings.discoveryPrefix.toUtf8() + "/sensor/" + discoveryNode(settings) + '/' +
           objectId(address, e) + "/config";
}

} // namespace

// Built at the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::vector<DiscoveryEntity>& discoveryEntities() {
    static const std::vector<DiscoveryEntity> entities = makeEntities();
    return entities;
}

// Works per UTF-16 unit and keeps the length: "site/a" becomes "site_a", and a character made of a
// surrogate pair becomes two underscores. Accented letters are replaced as well.
QByteArray discoveryId(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= '0' && u <= '9') || u == '_' || u == '-';
        out += kept ? static_cast<char>(u) : '_';
    }
    return out;
}

QByteArray discoveryNode(const PublisherSettings& settings) {
    return "sensortool_" + discoveryId(settings.prefix);
}

// The node can hold no slash or wildcard after discoveryId(), so it stays one topic level, and the
// "+" stands for the one level that objectId() fills.
QByteArray discoverySubscription(const PublisherSettings& settings) {
    return settings.discoveryPrefix.toUtf8() + "/sensor/" + discoveryNode(settings) + "/+/config";
}

std::optional<int> discoveryAddress(const PublisherSettings& settings, QByteArrayView topic) {
    const QByteArray start =
        settings.discoveryPrefix.toUtf8() + "/sensor/" + discoveryNode(settings) + '/';
    const QByteArrayView end = "/config";
    if (!topic.startsWith(start) || !topic.endsWith(end))
        return std::nullopt;
    const QByteArrayView object =
        topic.sliced(start.size(), topic.size() - start.size() - end.size());
    // Rejects an object with no underscore (-1) as well as one that starts with it (0). For
    // "7_wind" the index is 1, and the one character before it gives address 7.
    const qsizetype underscore = object.indexOf('_');
    if (underscore <= 0)
        return std::nullopt;
    bool ok = false;
    const int address = object.first(underscore).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return address;
}

QString discoveryDeviceName(const DiscoveryStation& station, const QString& bus) {
    // A name of blanks only counts as none.
    const QString name = station.name.trimmed();
    QStringList details;
    // Without a name the address is already in "Station 7", so it isn't repeated in the brackets.
    if (!name.isEmpty())
        details << QString::number(station.address);
    if (!bus.isEmpty())
        details << bus;
    QString out = name.isEmpty() ? QStringLiteral("Station %1").arg(station.address) : name;
    if (!details.isEmpty())
        out += QStringLiteral(" (%1)").arg(details.join(QStringLiteral(", ")));
    return out;
}

std::vector<DiscoveryMessage> discoveryConfigs(const PublisherSettings& settings,
                                               const DiscoveryStation& station) {
    const QByteArray node = discoveryNode(settings);
    const QByteArray stationId = QByteArray::number(station.address);
    const QString base = settings.prefix + u'/' + QString::number(station.address) + u'/';
    // Link publishes to both topics. If the tool dies, the station's own topic may still say
    // online, but the broker then sends the will, "offline" on the status topic, and that alone
    // makes the entities unavailable.
    const QJsonArray availability{
        QJsonObject{{"topic", settings.prefix + QStringLiteral("/bridge/status")}},
        QJsonObject{{"topic", base + QStringLiteral("availability")}},
    };
    // Repeated unchanged in each of the station's configs: Home Assistant joins entities into one
    // device by the identifiers, here for example "sensortool_site_a_7".
    const QJsonObject device{
        {"identifiers", QJsonArray{QString::fromLatin1(node + '_' + stationId)}},
        {"name", discoveryDeviceName(station, settings.bus)},
        {"model", QStringLiteral("Modbus RTU sensor, address %1").arg(station.address)},
    };
    QJsonObject origin{{"name", QStringLiteral("sensortool")}};
    if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty())
        origin.insert(QStringLiteral("sw_version"), version);

    std::vector<DiscoveryMessage> out;
    for (const DiscoveryEntity& e : discoveryEntities()) {
        // State topics use the prefix as it is, ids its cleaned form: with prefix "site/a" and
        // address 7, the wind entity listens on "site/a/7/wind" and has the id
        // "sensortool_site_a_7_wind".
        QJsonObject config{
            {"name", QString::fromUtf8(e.name)},
            {"unique_id", QString::fromLatin1(node + '_' + objectId(station.address, e))},
            {"state_topic", base + QString::fromLatin1(e.stateKey)},
            {"state_class", QString::fromLatin1(e.stateClass)},
            {"suggested_display_precision", e.precision},
            {"availability", availability},
            {"availability_mode", QStringLiteral("all")},
            {"device", device},
            {"origin", origin},
        };
        // A null class or unit leaves the key out altogether, as for the failed polls, which are a
        // bare count.
        if (e.deviceClass)
            config.insert(QStringLiteral("device_class"), QString::fromLatin1(e.deviceClass));
        if (e.unit)
            config.insert(QStringLiteral("unit_of_measurement"), QString::fromUtf8(e.unit));
        if (e.diagnostic)
            config.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
        out.push_back({configTopic(settings, station.address, e),
                       QJsonDocument(config).toJson(QJsonDocument::Compact)});
    }
    return out;
}

// Needs only the address, so a station no longer configured can be removed too. The prefixes must
// be those its configs were published under, since they are part of the topic.
std::vector<DiscoveryMessage> discoveryRemoval(const PublisherSettings& settings, int address) {
    std::vector<DiscoveryMessage> out;
    for (const DiscoveryEntity& e : discoveryEntities())
        out.push_back({configTopic(settings, address, e), {}});
    return out;
}

} // namespace mqtt
