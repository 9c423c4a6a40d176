// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "command.h"
#include "mqttreport.h"

#include "core/exchangestats.h"
#include "core/reading.h"
#include "mqtt/publisher.h"
#include "record/csvwriter.h"

#include <optional>

namespace cli {

class Writer;

// The options of the commands that go on taking readings (poll and listen):
// how many, and where they go besides standard output.
struct ReadingOutputOptions {
    int count = 0; // poll: rounds, listen: good uploads; 0: until interrupted
    QString csv;
    // Publishing to MQTT (the password from SENSORTOOL_MQTT_PASSWORD).
    QString mqttUrl;
    QString mqttPrefix;
    QString mqttUser;
    QString mqttClientId;    // empty: the library picks one at each start
    QString discoveryPrefix; // Home Assistant discovery; empty: none

    // One of these options: false when `name` is none of them.
    bool option(Args& a, const QString& name);
    // The MQTT options only qualify --mqtt: alone they would go unused.
    void check() const;
};

// Where the readings of poll and listen go: standard output (a text line, or
// the reading's one JSON shape), the CSV file and the MQTT broker.
class ReadingOutputs {
public:
    ReadingOutputs(const ReadingOutputOptions& options, Writer& out);

    // Opens the CSV file and starts the publisher, announcing `stations` on
    // `bus` when discovery is on: Exit::Ok, or the exit code when one of them
    // cannot start (after saying why).
    Exit open(const QString& bus, const QList<int>& stations);
    // One reading to every output; false once standard output takes no more.
    // The text line names the station when `withAddress`.
    bool put(const core::Reading& r, bool withAddress);
    // What is queued for the broker goes out (at most about two seconds).
    void stop();
    // After the summary: says what became of the readings sent to the
    // broker; false when one was not delivered.
    bool delivered() const;
    // The CSV recording stopped on an error (said when it happened).
    bool csvFailed() const { return m_csvFailed; }

private:
    const ReadingOutputOptions& m_o;
    Writer& m_out;
    record::CsvWriter m_csv;
    mqtt::Publisher m_publisher;
    std::optional<MqttReport> m_report;
    bool m_csvFailed = false;
};

// The commands that go on taking readings (poll and listen): their outputs
// opened, then the readings taken until the count or an interrupt.
class ReadingsCommand : public Command {
public:
    bool option(Args& a, const QString& name) override { return m_outputs.option(a, name); }
    bool takesStationList() const override { return true; }
    void check(const Options&) override { m_outputs.check(); }
    core::Task<Exit> run(Run& run) final;

protected:
    virtual core::Task<Exit> take(Run& run, ReadingOutputs& outputs) = 0;
    // The stations the readings are taken of, as far as known before the
    // first: --addr's (listen: empty without it, any station heard).
    virtual QList<int> stationsOf(const Options& o) const { return o.stations; }

    ReadingOutputOptions m_outputs;
};

// What the readings of one station came to: "addr 7: polls 20, ok 16,
// timeout 1, crc 0, exception 1, gateway 0, other 0, not sent 2, rtt median
// 23.4 ms, p95 31.0 ms"; `other` takes every other verdict, `not sent` the
// polls that never reached the line while it was away; the round trip only
// where there was one.
QString stationSummary(const core::ExchangeStats& stats, int address);

} // namespace cli
