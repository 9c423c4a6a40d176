// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include "args.h"
#include "configfile.h"
#include "registry.h"

#include "core/stationlist.h"
#include "serial/lineurl.h"

#include <algorithm>

namespace cli {

namespace {

// --addr's stations: one address, or a list of them and ranges.
QList<int> stationList(const QString& option, const QString& text) {
    // The result holds either a problem or the stations. `option` serves only the wording of the
    // errors.
    const core::ParsedStations p = core::parseStationList(text);
    if (!p.problem)
        return p.stations;
    const QString& item = p.problem->item;
    QString reason;
    switch (p.problem->fault) {
    // An empty item has no text of its own to quote, so the message shows the whole value, or says
    // that the value itself is empty.
    case core::StationListFault::EmptyItem:
        reason = text.isEmpty() ? Texts::tr("%1: empty value").arg(option)
                                : Texts::tr("%1: an empty item in '%2'").arg(option, text);
        break;
    case core::StationListFault::NotANumber:
        reason = Texts::tr("%1: '%2' is neither an address from %3 to %4 nor a range such as 1-5")
                     .arg(option, item)
                     .arg(core::kLowestStation)
                     .arg(kHighestStation);
        break;
    case core::StationListFault::OutOfRange:
        reason = Texts::tr("%1: '%2' is not a whole number from %3 to %4")
                     .arg(option, item)
                     .arg(core::kLowestStation)
                     .arg(kHighestStation);
        break;
    case core::StationListFault::Downwards:
        reason = Texts::tr("%1: the range '%2' runs downwards").arg(option, item);
        break;
    // Here the item alone would not show the clash, so the whole list is quoted beside it.
    case core::StationListFault::Duplicate:
        reason = Texts::tr("%1: station %2 is named twice in '%3'").arg(option, item, text);
        break;
    }
    // fail() throws a UsageError, which is why no return follows; parseArguments() turns it into
    // Kind::Error.
    fail(reason);
}

// The command the next words name: a word, and for the commands of two
// words its verb.
std::unique_ptr<Command> commandOf(Args& a) {
    const QString word = a.positional(Texts::tr("command"));
    const auto entries = commandEntries();
    // Exact match on the full name, nullptr when there is none; used for one-word names and again
    // for word and verb joined.
    const auto named = [&entries](QStringView name) {
        const auto e = std::find_if(entries.begin(), entries.end(),
                                    [name](const CommandEntry* e) { return e->name == name; });
        return e == entries.end() ? nullptr : *e;
    };
    // One argument is one word: "param get" in quotes names no command.
    const bool oneWord = !word.contains(u' ');
    // A one-word command is complete here and its verb is never looked for. Without the oneWord
    // test a quoted "param get" would match the entry of that name.
    if (const CommandEntry* e = oneWord ? named(word) : nullptr)
        return e->make();
    // A word of the names of two words takes its verb next.
    const QString prefix = word + u' ';
    // The blank at the end of the prefix makes the word match whole: "param" gives "param " and
    // finds "param get", while "par" gives "par " and finds nothing.
    if (!oneWord || std::none_of(entries.begin(), entries.end(), [&prefix](const CommandEntry* e) {
            return e->name.startsWith(prefix);
        }))
        fail(Texts::tr("unknown command '%1' (the commands: %2)").arg(word, commandNames()));
    // Collects what may follow the word, for the messages: from "param get" and "param set" the
    // six characters of "param " are cut, which leaves 'get' or 'set'.
    QStringList verbs;
    for (const CommandEntry* e : entries)
        if (e->name.startsWith(prefix))
            verbs << QStringLiteral("'%1'").arg(e->name.mid(prefix.size()));
    const QString either = verbs.join(Texts::tr(" or ", "between two names"));
    const QString verb = a.positional(Texts::tr("%1 after '%2'").arg(either, word));
    // Prefix and verb together must be a complete name, so "param" followed by "ge" is refused.
    const CommandEntry* e = named(QString(prefix + verb));
    if (!e)
        fail(Texts::tr("%1: '%2' is none of %3").arg(word, verb, either));
    return e->make();
}

// The fixed arguments come first, then options and further arguments in any order. For "param set
// 3 10 --force", positionals() takes 3 and 10 and the loop takes --force.
void parseCommand(Args& a, Command& command) {
    command.positionals(a);
    while (!a.atEnd()) {
        if (!Args::isOption(a.peek())) {
            // A command that returns true must have taken the argument from `a`; otherwise the
            // loop sees the same word again and never ends.
            if (!command.trailing(a))
                fail(Texts::tr("unexpected argument '%1'").arg(a.peek()));
            continue;
        }
        const QString name = a.takeOption();
        // On the command line an option the command does not know is an error, unlike a command
        // key of the --config file, whose result parseArguments() ignores.
        if (!command.option(a, name))
            fail(Texts::tr("unknown option '%1' for this command").arg(name));
    }
}

// The checks the window makes before it sends, on the values given.
void checkLikeTheWindow(Command& command, const Options& o) {
    // Runs after all parsing, since the station list and the command's own arguments are judged
    // together and may come from the file as well as the command line.
    if (o.stations.size() > 1 && !command.takesStationList())
        fail(Texts::tr(
            "--addr: a list of stations is for read, regs read, poll and listen; this command "
            "takes one station"));
    command.check(o);
}

// The options in front of the command; --config's file name to *config.
void globalOptions(Args& a, Options& o, QString* config = nullptr) {
    // Stops at the first word that is not an option and leaves it in `a`, where commandOf() picks
    // it up. An option given twice takes its last value.
    while (!a.atEnd() && Args::isOption(a.peek())) {
        const QString name = a.takeOption();
        if (name == u"--config") {
            // The value is taken even when the caller passes no `config`, so that the file name is
            // not mistaken for the command.
            const QString path = nonEmpty(name, a.value(name));
            if (config)
                *config = path;
        } else if (name == u"--port") {
            o.port = a.value(name);
            if (o.port->isEmpty())
                fail(Texts::tr("--port: empty port name"));
            // Only text that looks like a URL has to parse as one; anything else passes as a port
            // name and is not checked further here.
            if (serial::looksLikeLineUrl(*o.port) && !serial::parseLineUrl(*o.port))
                fail(Texts::tr("--port: '%1' is not tcp://HOST:PORT or rtu+tcp://HOST:PORT "
                               "(PORT 1 to 65535)")
                         .arg(*o.port));
        } else if (name == u"--baud") {
            o.baud = lineRate(name, a.value(name));
        } else if (name == u"--parity") {
            // Upper case first, so "e" is accepted as E. The test leaves exactly one letter, which
            // p[0] below relies on.
            const QString p = a.value(name).toUpper();
            if (p != u"N" && p != u"E" && p != u"O")
                fail(Texts::tr("%1: '%2' is none of N, E, O").arg(name, p));
            o.parity = p[0].toLatin1();
        } else if (name == u"--stop-bits") {
            o.stopBits = wholeNumber(name, a.value(name), 1, 2);
        } else if (name == u"--addr") {
            o.stations = stationList(name, a.value(name));
            // The first station listed also becomes the single address: "7,1,12" gives 7. front()
            // needs a list that is not empty.
            o.address = o.stations.front();
        } else if (name == u"--timeout") {
            o.timeoutMs = wholeNumber(name, a.value(name), 1, 600000);
        } else if (name == u"--retries") {
            o.retries = wholeNumber(name, a.value(name), 0, 100);
        } else if (name == u"--json") {
            a.noInlineValue(name);
            o.json = true;
        } else if (name == u"--lang") {
            const QString code = a.value(name);
            // Assigned before the test, so an unknown code leaves the language empty.
            // requestedLanguage() swallows the error and then returns no language, even if an
            // earlier --lang was good.
            o.language = languageFromCode(code);
            if (!o.language)
                fail(Texts::tr("%1: '%2' is neither zh nor en").arg(name, code));
        } else if (name == u"--help" || name == u"--version") {
            // Taken before the options (parseArguments): here only when the
            // language is looked for.
        } else if (name == u"--traffic-log") {
            o.trafficLog = nonEmpty(name, a.value(name));
        } else {
            fail(Texts::tr("unknown option '%1'").arg(name));
        }
    }
}

// The entries of a --config file whose keys are among `keys`, each handed to
// `apply` as its option ("--key=value", or "--key" for an empty value); an
// error names the file and the line.
template <typename Apply>
void applyConfig(const QString& path, const QList<ConfigEntry>& entries, const QStringList& keys,
                 Apply apply) {
    // Called twice on the same entries, once with the global keys and once with the command's, so
    // a key outside `keys` is passed over without an error. Entries apply in the order of the
    // list, a later one over an earlier.
    for (const ConfigEntry& e : entries) {
        if (!keys.contains(e.key))
            continue;
        // The entry is written as the command line would have it, "baud" and "9600" as
        // "--baud=9600", so both go through the same checks. Args holds this one word only, so no
        // option can take its value from the next entry. The two-argument arg() fills both places
        // at once and leaves a percent sign in the value alone.
        Args one({e.value.isEmpty() ? QStringLiteral("--") + e.key
                                    : QStringLiteral("--%1=%2").arg(e.key, e.value)});
        try {
            apply(one);
        } catch (const UsageError& error) {
            // Thrown anew with the file and line put in front of the reason, still as a
            // UsageError, so parseArguments() handles it like any other.
            fail(configError(path, e.line, error.reason));
        }
    }
}

} // namespace

// Reads the global options only for --lang and drops the rest. Reading stops at the first error:
// "--lang en --bogus" gives English, "--bogus --lang en" gives nothing. A --lang after the command
// is not seen either.
std::optional<Language> requestedLanguage(const QStringList& args) {
    Options o;
    Args a(args);
    try {
        globalOptions(a, o);
    } catch (const UsageError&) {
        // The parser says what is wrong, in the language found so far.
    }
    return o.language;
}

// Decides what main() does next. Usage errors do not leave this function as exceptions: they come
// back as Kind::Error with the reason.
Parsed parseArguments(const QStringList& args) {
    Parsed p;
    // Looked for anywhere in the line, after the command too and before any value is checked, so
    // help comes up even beside a wrong option. With both given, help wins over the version.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        p.kind = Parsed::Kind::Help;
        return p;
    }
    if (args.contains(QStringLiteral("--version"))) {
        p.kind = Parsed::Kind::Version;
        return p;
    }
    Options& o = p.options;
    Args a(args);
    try {
        QString config;
        // The first pass finds the --config name, but it checks all the global options too, so an
        // error on the command line is reported before the file is read.
        globalOptions(a, o, &config);
        QList<ConfigEntry> entries;
        if (!config.isEmpty()) {
            // The file's values first, the command line's over them.
            entries = readConfigFile(config);
            // Starts again from the defaults, then takes the file, then the command line: baud
            // 4800 in the file and --baud 9600 on the line end as 9600.
            o = Options{};
            applyConfig(config, entries, configGlobalKeys(),
                        [&o](Args& one) { globalOptions(one, o); });
            // The first pass used up the options, so a new Args reads them again and stands at the
            // command word afterwards.
            a = Args(args);
            globalOptions(a, o);
        }
        // The command must exist before the file's command keys can be handed to it. Without
        // --config, `entries` is empty and the next step does nothing.
        p.command = commandOf(a);
        // A key of a command's option the command does not have is passed over:
        // one file serves every command run on its bus.
        applyConfig(config, entries, configCommandKeys(), [&p](Args& one) {
            const QString name = one.takeOption();
            p.command->option(one, name);
        });
        // After the file's keys, so that an option typed behind the command is applied over the
        // file's value.
        parseCommand(a, *p.command);
        checkLikeTheWindow(*p.command, o);
    } catch (const UsageError& e) {
        // The command may already be set and the options half filled here; with Kind::Error only
        // `error` is meant to be used.
        p.kind = Parsed::Kind::Error;
        p.error = e.reason;
    }
    return p;
}

// Joins three parts: the global options, the usage text of the commands and the exit codes. The
// text is translated when this is called, so the catalogues must be in place first, as main()
// arranges.
QString helpText() {
    // Each part translated whole: a translator sees the options' columns as they line up.
    return Texts::tr(R"(Usage: sensortool-cli [global options] COMMAND [arguments]

Queries, configures and records the illuminance, temperature, humidity and
wind sensors over Modbus RTU, with the values, scaling and checks of the
sensortool window.

Global options (before the command):
  --port COMn|DEVICE|URL
                       serial port; COMn maps as in the window, a path is used
                       as it is (default: the port in comm.set); or a line
                       over TCP: tcp://HOST:PORT (a Modbus TCP gateway) or
                       rtu+tcp://HOST:PORT (a serial device server passing
                       the RTU bytes as they are)
  --baud RATE          4800, 9600, 14400 or 19200 (default: comm.set, else 9600)
  --parity N|E|O       parity of the serial port (default N)
  --stop-bits 1|2      stop bits of the serial port (default 1)
  --addr N|LIST        station address, 1 to 247 (default 1); read and poll
                       also take a list of them and ranges, 1,7,12 or 1-5,9
                       (each station once), polled in that order; for
                       listen the stations whose uploads are taken
  --timeout MS         response timeout, 1 to 600000 (default 1000; scan: the
                       reply's time on the line plus 30 ms, at least 50)
  --retries N          repeat a request that got no valid reply, 0 to 100
                       (default 0)
  --json               one JSON object per result, one per line
  --traffic-log FILE   append every frame to FILE in the traffic log format
  --config FILE        take options from FILE, one 'key = value' a line, the
                       key an option's name without '--' (port, baud,
                       parity, stop-bits, addr, timeout, retries,
                       traffic-log; for the commands that have them
                       interval, count, csv, mqtt, mqtt-prefix, mqtt-user,
                       mqtt-client-id, ha-discovery); an option given on the
                       command line wins
  --lang zh|en         the language of the messages (default: Chinese in a
                       zh_* locale, English in any other)
  --help, --version

Commands:
)") + commandsUsage() +
           Texts::tr(R"(
Exit status: 0 success; 1 the device refused or a verification failed;
2 usage error (a bad --config file too); 3 the port could not be opened, or was
lost; 4 no valid reply, a gateway's 0A or 0B included (read or poll of several
stations: any station; listen: no upload heard, or a frame that was no upload);
5 poll or listen --mqtt: a reading was not delivered to the broker;
6 the CSV file, the traffic log or standard output could not be written.
)");
}

} // namespace cli
