// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/exchange.h"
#include "core/exchangestats.h"
#include "core/journal.h"
#include "core/reading.h"
#include "core/task.h"

#include <array>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace commands {

class Exchanger;
class Monitor;

// How far one read of a record got.
enum class RecordStep {
    Done,        // the exchange closed; its verdict says how
    Interrupted, // stopped while it waited for the reply
    NotDone,     // stopped before its request went out
};

// One of the three parameters as read back from the device.
struct ParameterReadBack {
    RecordStep step = RecordStep::Done;
    core::Verdict verdict = core::Verdict::Timeout; // when done
    int exceptionCode = 0;
    std::optional<std::uint16_t> registerValue; // when the read was ok
    QString text;                               // as the parameter box shows it
};

// What a commissioning record holds for one sensor.
struct CommissioningRecord {
    QDateTime time;
    QString port;
    int baud = 0;
    int address = 0;
    // The address before the last change to this one: of this run, or of an
    // earlier run of either program as the journal has it.
    std::optional<int> previousAddress;
    std::optional<bool> changeVerified; // whether that change was verified, when known
    QList<core::JournalEntry> history;  // the device's journal on this bus, oldest first
    std::array<ParameterReadBack, 3> parameters;
    core::Reading reading;
    RecordStep readingStep = RecordStep::Done;
    // The exchanges with the recorded station since the record was started:
    // the window's polls of it as well, none with another station; a request
    // the lost line never took is counted as not sent.
    core::ExchangeStats::Totals stats;
    std::optional<double> rttMedianMs, rttP95Ms;
    QString note;

    // True when every read of the record got its reply.
    bool complete() const;
    // True when a read was stopped or never made.
    bool interrupted() const;
    // The JSON keys of the reads not done (the interrupted one among them):
    // "scaling_coefficient", ..., "reading".
    QStringList stepsNotDone() const;
    // Stable keys, documented in the README ("Commissioning record").
    QJsonObject toJson() const;
};

// Fills what the journal knows of the record's device: its history on the
// record's bus and, when this run changed no address, the last change that
// brought it to its address.
void applyJournal(CommissioningRecord& record, const core::Journal& journal);

// Writes the record's JSON, indented, whole or not at all (a temporary file
// renamed over path); false with the reason otherwise.
bool writeRecordJson(const CommissioningRecord& record, const QString& path, QString* error);

// The JSON key of each parameter, in the order of the parameter boxes.
inline constexpr std::array<const char*, 3> kParameterKeys = {
    "scaling_coefficient", "communication_mode", "upload_interval"};

// Gathers a commissioning record over an exchanger: counts every exchange the
// monitor sees closed on the line from construction (or restart()) on, and on
// gather() reads the three parameters and one reading of the channels from
// the device; the record keeps the counts of its own station.
class CommissioningRecorder : public QObject {
    Q_OBJECT
public:
    CommissioningRecorder(Exchanger& exchanger, Monitor& monitor, QString port,
                          QObject* parent = nullptr);

    // Starts the statistics again; an address change of this run stays noted.
    void restart();
    // The port the next record names.
    void setPort(const QString& port) { m_port = port; }
    // An address change of this run, verified or not: the record names both.
    void noteAddressChange(int from, int to, bool verified);
    core::Task<CommissioningRecord> gather(int address, QString note);

private:
    Exchanger& m_exchanger;
    QString m_port;
    core::ExchangeStats m_stats;
    std::optional<int> m_previousAddress;
    bool m_changeVerified = false;
};

} // namespace commands
