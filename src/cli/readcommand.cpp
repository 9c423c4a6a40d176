// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"
#include "line.h"
#include "output.h"
#include "readoptions.h"
#include "registry.h"
#include "writer.h"

namespace cli {

namespace {

// read: one measurement query, or each station of a list once.
class ReadCommand final : public Command {
public:
    bool option(Args& a, const QString& name) override { return m_read.option(a, name); }

    bool takesStationList() const override { return true; }

    void check(const Options& global) override { m_read.check(global); }

    // Only a list of two or more stations goes to readStations(); otherwise the one station in
    // o.address is read.
    core::Task<Exit> run(Run& run) override {
        const Options& o = run.options;
        if (o.stations.size() > 1)
            co_return co_await readStations(run);
        Line& line = *run.line;
        const commands::ExchangeOutcome x = co_await line.measure(m_read.frame(o.address));
        // Done means the exchange ended with a verdict, not that the verdict is good: a timeout or
        // a bad reply may still be written as a reading. The test of ok() below then decides the
        // exit code.
        if (x.done())
            run.out.write(Measurement{readingNow(x)});
        if (!x.ok())
            co_return line.failure(x, Texts::tr("read at %1").arg(o.address));
        co_return Exit::Ok;
    }

private:
    // Reads the stations one after the other in the order given. A station with a bad verdict does
    // not end the list: for 1, 7, 12 with 7 silent, three readings are written, 7 is named at the
    // end and the exit code is NoReply.
    core::Task<Exit> readStations(Run& run) {
        Line& line = *run.line;
        QStringList failing;
        for (int station : run.options.stations) {
            const commands::ExchangeOutcome x = co_await line.measure(m_read.frame(station));
            // An exchange that was not done, such as one stopped or one whose port was lost, ends
            // the whole list: the stations after it are not tried and the closing list of failing
            // stations is not printed.
            if (x.status != commands::ExchangeStatus::Done)
                co_return line.failure(x, Texts::tr("read at %1").arg(station));
            const core::Reading r = readingNow(x);
            run.out.write(StationReading{r});
            if (!r.ok()) {
                // The exit code that failure() returns is dropped on purpose, because the loop
                // goes on; the failing list decides the code after the last station.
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

    MeasurementReadOptions m_read;
};

} // namespace

extern const CommandEntry kReadCommand{
    u"read", QT_TRANSLATE_NOOP("cli", R"(  read [--function 3|4] [--start N] [--length N]
                                  one measurement query (3, 0, 4); start
                                  0 to 255, length 1 to 24
      sensortool-cli --port /dev/ttyUSB0 --addr 2 read
)"),
    makeCommand<ReadCommand>};

} // namespace cli
