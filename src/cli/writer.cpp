// SPDX-License-Identifier: GPL-3.0-or-later
#include "writer.h"

#include "language.h"
#include "output.h"

#include "commands/resultjson.h"
#include "core/channels.h"
#include "core/readingjson.h"

#include <QJsonObject>

namespace cli {

namespace {

// A reading's text line: "TIME  [addr N  ]VERDICT[  VALUES][  rtt X ms]",
// the values of an ok reading and its round trip where it has one.
QString readingLine(const core::Reading& r, bool withAddress) {
    QString line;
    line.reserve(128);
    line += core::isoTime(r.time);
    line += u"  ";
    if (withAddress) {
        line += u"addr ";
        line += QString::number(r.address);
        line += u"  ";
    }
    line += commands::verdictWithCode(r.verdict, r.exceptionCode);
    if (r.ok()) {
        line += u"  ";
        appendValues(line, r);
        if (r.rttMs) {
            line += u"  rtt ";
            line += QString::number(*r.rttMs, 'f', 1);
            line += u" ms";
        }
    }
    return line;
}

class TextWriter final : public Writer {
public:
    QString phrase(const char* source) const override { return Texts::tr(source); }
    bool besideProgress() const override { return true; }

    void port(const PortState& p) override {
        Output::text(
            QStringLiteral("%1  %2  %3")
                .arg(p.name, p.device.isEmpty() ? QStringLiteral("-") : p.device,
                     p.opens ? Texts::tr("opens") : Texts::tr("does not open: %1").arg(p.reason)));
    }

    void measurement(const core::Reading& r) override {
        if (!r.ok())
            return;
        for (std::size_t k = 0; k < r.values.size(); ++k)
            if (!r.values[k].isEmpty())
                Output::text(QStringLiteral("%1 %2").arg(QLatin1String(core::kChannels[k].key),
                                                         channelText(k, r.values[k])));
        QStringList regs;
        for (std::uint16_t reg : r.registers)
            regs << QString::number(reg);
        Output::text(QStringLiteral("registers %1").arg(regs.join(u' ')));
        Output::text(QStringLiteral("rtt %1 ms").arg(r.rttMs.value_or(0), 0, 'f', 1));
    }

    void stationReading(const core::Reading& r) override { Output::text(readingLine(r, true)); }

    bool reading(const core::Reading& r, bool withAddress) override {
        return Output::text(readingLine(r, withAddress));
    }

    void parameter(const ParameterValue& p) override { Output::text(p.value); }

    void parameterWritten(const ParameterWrite& p) override {
        Output::text(Texts::tr("written %1, read back %2").arg(p.written, p.readBack));
    }

    void address(const AddressReply& a) override { Output::text(QString::number(a.address)); }

    void addressChanged(const AddressChange& c) override {
        Output::text(Texts::tr("change %1 -> %2: %3").arg(c.from).arg(c.to).arg(c.change));
        Output::text(Texts::tr("at %1: %2").arg(c.to).arg(c.atNew));
        if (c.atOld)
            Output::text(Texts::tr("at %1: %2").arg(c.from).arg(*c.atOld));
        Output::text(c.verified ? Texts::tr("address verified: %1").arg(c.to)
                                : Texts::tr("address not verified: %1").arg(c.reason));
    }

    void responder(const commands::Responder& r) override {
        QString line =
            QStringLiteral("address %1  baud %2  %3")
                .arg(r.address)
                .arg(r.baud)
                .arg(commands::verdictWithCode(r.reading.verdict, r.reading.exceptionCode));
        if (r.reading.ok())
            line += QStringLiteral("  %1  rtt %2 ms")
                        .arg(valuesText(r.reading))
                        .arg(r.rttMs.value_or(0), 0, 'f', 1);
        if (r.viaAddressQuery)
            line += Texts::tr("  (found by the address query)");
        if (r.late)
            line += r.rttMs ? Texts::tr("  (late, %1 ms)").arg(qRound(*r.rttMs))
                            : Texts::tr("  (late)");
        if (!r.warning.isEmpty())
            line += Texts::tr("  warning: ") + r.warning;
        Output::text(line);
    }

    void recordWritten(const RecordWritten& r) override {
        Output::text(Texts::tr("record written to %1").arg(r.file));
    }
};

class JsonWriter final : public Writer {
public:
    QString phrase(const char* source) const override { return QString::fromLatin1(source); }
    bool besideProgress() const override { return false; }

    void port(const PortState& p) override {
        Output::object(QJsonObject{{"port", p.name},
                                   {"device", p.device.isEmpty() ? QJsonValue() : p.device},
                                   {"opens", p.opens},
                                   {"reason", p.opens ? QJsonValue() : p.reason}});
    }

    // A read that got no reply at all writes nothing; one that got a reply
    // writes it, ok or not.
    void measurement(const core::Reading& r) override {
        Output::object(core::readingJsonObject(r));
    }

    void stationReading(const core::Reading& r) override {
        Output::object(core::readingJsonObject(r));
    }

    // The reading's one shape, written as it is.
    bool reading(const core::Reading& r, bool) override {
        return Output::text(QString::fromUtf8(core::readingJson(r)));
    }

    void parameter(const ParameterValue& p) override {
        Output::object(QJsonObject{{"address", p.address},
                                   {"parameter", p.parameter + 1},
                                   {"value", p.value},
                                   {"register", p.reg},
                                   {"verdict", core::verdictWord(p.verdict)}});
    }

    void parameterWritten(const ParameterWrite& p) override {
        Output::object(QJsonObject{{"address", p.address},
                                   {"parameter", p.parameter + 1},
                                   {"written", p.written},
                                   {"register", p.reg},
                                   {"read_back", p.readBack},
                                   {"read_back_register", p.readBackReg},
                                   {"verified", p.verified}});
    }

    void address(const AddressReply& a) override {
        Output::object(QJsonObject{{"address", a.address},
                                   {"rtt_ms", commands::roundTripJson(a.rttMs)},
                                   {"verdict", core::verdictWord(a.verdict)}});
    }

    void addressChanged(const AddressChange& c) override {
        Output::object(QJsonObject{{"address", c.to},
                                   {"previous_address", c.from},
                                   {"change", c.change},
                                   {"at_new", c.atNew},
                                   {"at_old", c.atOld ? QJsonValue(*c.atOld) : QJsonValue()},
                                   {"verified", c.verified},
                                   {"reason", c.verified ? QJsonValue() : c.reason}});
    }

    void responder(const commands::Responder& r) override {
        QJsonObject json = core::readingJsonObject(r.reading);
        json.insert("address", r.address);
        json.insert("baud", r.baud);
        json.insert("warning", r.warning.isEmpty() ? QJsonValue() : r.warning);
        json.insert("via_address_query", r.viaAddressQuery);
        json.insert("late", r.late);
        Output::object(json);
    }

    void recordWritten(const RecordWritten& r) override {
        Output::object(QJsonObject{{"address", r.address},
                                   {"file", r.file},
                                   {"complete", r.complete},
                                   {"interrupted", r.interrupted}});
    }
};

} // namespace

std::unique_ptr<Writer> makeWriter(bool json) {
    if (json)
        return std::make_unique<JsonWriter>();
    return std::make_unique<TextWriter>();
}

} // namespace cli
