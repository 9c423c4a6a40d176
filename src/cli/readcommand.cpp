// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandset.h"

#include "args.h"
#include "line.h"
#include "output.h"
#include "registry.h"
#include "writer.h"

#include "core/numbers.h"

namespace cli {

bool measurementOption(Args& a, const QString& name, Options& o) {
    if (name == u"--function")
        o.bus.function = a.value(name);
    else if (name == u"--start")
        o.bus.start = a.value(name);
    else if (name == u"--length")
        o.bus.count = a.value(name);
    else
        return false;
    return true;
}

void checkMeasurementRead(const Options& o) {
    refuseIf(commands::refuseMeasurementRead(o.bus), QStringLiteral("read"),
             Texts::tr("--function 3 or 4, --start 0 to 255, "
                       "--length 1 to 24"));
    if (const auto fn = core::straightByte(o.bus.function); fn != 3 && fn != 4)
        fail(Texts::tr("--function: '%1' is neither 3 nor 4").arg(o.bus.function));
}

namespace {

// read: one measurement query, or each station of a list once.
class ReadCommand final : public Command {
public:
    bool option(Args& a, const QString& name, Options& o) override {
        return measurementOption(a, name, o);
    }

    bool takesStationList() const override { return true; }

    void check(Options& o) override { checkMeasurementRead(o); }

    core::Task<Exit> run(Run& run) override {
        const Options& o = run.options;
        if (o.stations.size() > 1)
            co_return co_await readStations(run);
        Line& line = *run.line;
        const commands::ExchangeOutcome x = co_await line.measure(o.address);
        if (x.done())
            run.out.measurement(readingNow(x));
        if (!x.ok())
            co_return line.failure(x, Texts::tr("read at %1").arg(o.address));
        co_return Exit::Ok;
    }

private:
    core::Task<Exit> readStations(Run& run) {
        Line& line = *run.line;
        QStringList failing;
        for (int station : run.options.stations) {
            const commands::ExchangeOutcome x = co_await line.measure(station);
            if (x.status != commands::ExchangeStatus::Done)
                co_return line.failure(x, Texts::tr("read at %1").arg(station));
            const core::Reading r = readingNow(x);
            run.out.stationReading(r);
            if (!r.ok()) {
                line.failure(x, Texts::tr("read at %1").arg(station));
                failing << QString::number(station);
            }
        }
        if (!failing.isEmpty()) {
            complain(
                Texts::tr("read failed at stations %1").arg(failing.join(QStringLiteral(", "))));
            co_return Exit::NoReply;
        }
        co_return Exit::Ok;
    }
};

} // namespace

const CommandEntry kReadCommand{
    u"read", QT_TRANSLATE_NOOP("cli", R"(  read [--function 3|4] [--start N] [--length N]
                                  one measurement query (3, 0, 4); start
                                  0 to 255, length 1 to 24
      sensortool-cli --port /dev/ttyUSB0 --addr 2 read
)"),
    []() -> std::unique_ptr<Command> { return std::make_unique<ReadCommand>(); }};

} // namespace cli
