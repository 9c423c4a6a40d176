// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"
#include "output.h"
#include "readings.h"
#include "registry.h"

#include "core/upload.h"
#include "platform/servicenotify.h"

#include <array>

namespace cli {

// How often listen empties the receive side while it waits.
constexpr int kListenSliceMs = 1000;

namespace {

// listen: sends nothing; the active uploads heard, as readings.
class ListenCommand final : public ReadingsCommand {
protected:
    // Two parts share the counters: the handler connected below sorts each decoded frame as it
    // arrives, and the loop after it keeps the coroutine waiting until the handler sets ended, the
    // pause is cut short or the port is lost. The tally and the exit code follow once the loop is
    // over.
    core::Task<Exit> take(Run& run, ReadingOutputs& outputs) override {
        const Options& options = run.options;
        Line& line = *run.line;
        int good = 0;
        int filtered = 0;
        std::array<int, core::kUploadFaultCount> bad{};
        bool ended = false;
        // Nothing is sent: the monitor, listening, cuts what it hears between
        // two silences into uploads and decodes them, as for the window.
        commands::Monitor& monitor = line.monitor();
        monitor.setListening(true);
        QObject::connect(
            &monitor, &commands::Monitor::uploadDecoded, &line.exchanger(),
            [&](const core::DecodedUpload& d, const QByteArray& frame) {
                // An upload decoded after the end was decided is neither counted nor put out, so
                // --count 5 gives five readings even if a sixth arrives before the loop has ended.
                if (ended)
                    return;
                // Faults are sorted out before the station filter, so a bad frame is reported and
                // counted whatever --addr says.
                if (!d.ok()) {
                    ++bad[static_cast<std::size_t>(*d.fault)];
                    complain(Texts::tr("no upload (%1): %2")
                                 .arg(core::uploadFaultWord(*d.fault),
                                      QString::fromLatin1(frame.toHex(' ').toUpper())));
                    return;
                }
                // A filtered upload does not count towards --count; only readings that are put out
                // do.
                if (!options.stations.isEmpty() && !options.stations.contains(d.reading.address)) {
                    ++filtered;
                    say(Texts::tr("upload from station %1 left out: not in --addr")
                            .arg(d.reading.address));
                    return;
                }
                ++good;
                // A reading that could not be put out ends the listening just as the last one
                // wanted does. A count of 0 sets no limit.
                if (!outputs.put(d.reading, true) ||
                    (m_outputs.count != 0 && good >= m_outputs.count)) {
                    ended = true;
                    line.exchanger().stop();
                }
            });
        bool lost = false;
        // A pause that returns false, as well as ended, leaves the loop by the normal way, so an
        // interrupted run still gets its tally and exit code below.
        while (!ended && co_await line.exchanger().pause(kListenSliceMs)) {
            // A line that went away is opened again: listening goes on.
            if (!line.comm().portOpen() && !line.comm().lineAway()) {
                lost = true;
                break;
            }
            // The monitor has seen the bytes as they came: the receive side keeps none.
            line.exchanger().comm().input();
            // The notice is sent once per slice, about every second, and so stops when this loop
            // no longer turns.
            platform::notifyService(platform::ServiceState::Watchdog);
        }
        // The outputs are stopped before csvFailed and delivered are asked, so both answers cover
        // the whole run.
        outputs.stop();
        int badFrames = 0;
        QStringList counts{QStringLiteral("uploads %1").arg(good)};
        // Every kind of fault is listed even at zero, which keeps the tally's shape the same from
        // run to run.
        for (int f = 0; f < core::kUploadFaultCount; ++f) {
            counts << QStringLiteral("%1 %2")
                          .arg(core::uploadFaultWord(static_cast<core::UploadFault>(f)))
                          .arg(bad[static_cast<std::size_t>(f)]);
            badFrames += bad[static_cast<std::size_t>(f)];
        }
        counts << QStringLiteral("filtered %1").arg(filtered);
        say(counts.join(QStringLiteral(", ")));
        if (outputs.csvFailed())
            line.outputStopped();
        const bool delivered = outputs.delivered();
        // The first condition that holds decides the exit code: lost port, no upload, bad frames,
        // then undelivered MQTT. Five good uploads and two bad frames thus end in NoReply.
        if (lost) {
            complain(Texts::tr("listen: the port was lost: %1").arg(line.comm().lastError()));
            co_return Exit::Port;
        }
        // Uploads that were all filtered out count as none heard, which is why the message names
        // the stations asked for.
        if (good == 0) {
            QStringList named;
            for (int station : options.stations)
                named << QString::number(station);
            complain(named.isEmpty() ? Texts::tr("no upload heard")
                                     : Texts::tr("no upload heard from station %1")
                                           .arg(named.join(QStringLiteral(", "))));
            co_return Exit::NoReply;
        }
        if (badFrames > 0) {
            complain(Texts::tr("%1 frames heard were no upload").arg(badFrames));
            co_return Exit::NoReply;
        }
        co_return delivered ? Exit::Ok : Exit::MqttUndelivered;
    }
};

} // namespace

// A const at namespace scope is local to its file unless declared extern, which lets other files
// refer to this entry. The help text is only marked for translation here, not translated.
extern const CommandEntry kListenCommand{
    u"listen", QT_TRANSLATE_NOOP("cli", R"(  listen [--count N] [--csv FILE] [--mqtt URL ...]
                                  send nothing; take the active uploads of
                                  sensors in communication mode 2 as
                                  readings, until N of them (count 0: until
                                  Ctrl-C); frames that are no upload are
                                  said on standard error and counted
      sensortool-cli --port COM1 --addr 7 --json listen --count 5
)"),
    makeCommand<ListenCommand>};

} // namespace cli
