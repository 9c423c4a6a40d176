// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/reading.h"
#include "core/verdict.h"

#include <QJsonObject>
#include <QString>

namespace cli {

// Standard output: text lines or one JSON object a line (the writers of each
// format, writer.h, put them together), each handed to the
// system at once so that a pipe sees every reading as it comes. Standard
// output that cannot be written (a closed pipe, a full disk) is said once on
// standard error; every later line is dropped and failed() stays true for
// the rest of the process.
class Output {
public:
    // False once standard output has failed.
    static bool text(const QString& line);
    static bool object(const QJsonObject& o);

    static bool failed();
};

// A line on standard error.
void say(const QString& line);
// "sensortool-cli: <reason>" on standard error.
void complain(const QString& reason);

// One channel's value with its unit: "25.3 ℃".
QString channelText(std::size_t channel, const QString& value);
// "temperature error reading": a channel that held its error reading.
QString errorReadingText(std::size_t channel);
// The channels of a reading (core::kChannels) as the value boxes show them, with their
// units: "1234 LX  25.3 ℃  45.6 %RH  3.2 m/S".
QString valuesText(const core::Reading& r);
// The same appended to `text` in place: a poll writes it every time.
void appendValues(QString& text, const core::Reading& r);
// The verdict's word, an exception with its code and name: "ok",
// "exception 02 illegal data address".
QString verdictNamed(const core::Judgement& j);
// Bytes as hexadecimal pairs with blanks: "01 03 00 00".
QString hexText(QByteArrayView bytes);
} // namespace cli
