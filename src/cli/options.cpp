// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include "core/channels.h"
#include "core/numbers.h"
#include "core/stationlist.h"
#include "mqtt/settings.h"
#include "serial/serialcontrol.h"
#include "serial/tcptransport.h"

#include <algorithm>
#include <limits>

namespace cli {

namespace {

// A usage error: the reason, thrown to the top of the parser.
struct UsageError {
    QString reason;
};

[[noreturn]] void fail(const QString& reason) {
    throw UsageError{reason};
}

// The arguments of one command line, consumed front to back.
class Args {
public:
    explicit Args(QStringList args) : m_args(std::move(args)) {}

    bool atEnd() const { return m_i >= m_args.size(); }
    const QString& peek() const { return m_args[m_i]; }
    QString take() { return m_args[m_i++]; }

    // "--name VALUE" or "--name=VALUE" at the front: the option's name, with
    // an inline value put aside for value().
    static bool isOption(const QString& a) { return a.startsWith(u"--") && a.size() > 2; }
    QString takeOption() {
        QString a = take();
        const qsizetype eq = a.indexOf(u'=');
        m_inline.reset();
        if (eq > 0) {
            m_inline = a.mid(eq + 1);
            a.truncate(eq);
        }
        return a;
    }
    QString value(const QString& option) {
        if (m_inline)
            return *std::exchange(m_inline, std::nullopt);
        if (atEnd())
            fail(Texts::tr("%1 needs a value").arg(option));
        return take();
    }
    void noInlineValue(const QString& option) const {
        if (m_inline)
            fail(Texts::tr("%1 takes no value").arg(option));
    }
    QString positional(const QString& what) {
        if (atEnd() || isOption(peek()))
            fail(Texts::tr("missing %1").arg(what));
        return take();
    }

private:
    QStringList m_args;
    qsizetype m_i = 0;
    std::optional<QString> m_inline;
};

int wholeNumber(const QString& option, const QString& text, int lowest, int highest) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < lowest || n > highest || text.startsWith(u'+') || text.trimmed() != text)
        fail(Texts::tr("%1: '%2' is not a whole number from %3 to %4")
                 .arg(option, text)
                 .arg(lowest)
                 .arg(highest));
    return n;
}

// --addr's stations: one address, or a list of them and ranges.
QList<int> stationList(const QString& option, const QString& text) {
    const core::ParsedStations p = core::parseStationList(text);
    if (!p.problem)
        return p.stations;
    const QString& item = p.problem->item;
    QString reason;
    switch (p.problem->fault) {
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
    case core::StationListFault::Duplicate:
        reason = Texts::tr("%1: station %2 is named twice in '%3'").arg(option, item, text);
        break;
    }
    fail(reason);
}

// An option's value that must not be empty: an empty one would otherwise be
// taken as the option not given.
QString nonEmpty(const QString& option, const QString& text) {
    if (text.isEmpty())
        fail(Texts::tr("%1: empty value").arg(option));
    return text;
}

int lineRate(const QString& option, const QString& text) {
    bool ok = false;
    const int rate = text.toInt(&ok);
    if (!ok ||
        std::find(core::kLineRates.begin(), core::kLineRates.end(), rate) == core::kLineRates.end())
        fail(Texts::tr("%1: '%2' is not one of 4800, 9600, 14400, 19200").arg(option, text));
    return rate;
}

// The window's refusal of a value, as a usage error that names what was
// refused and, since the window's message does not always say, what is allowed.
void refuseIf(const std::optional<QString>& refusal, const QString& what, const QString& allowed) {
    if (refusal)
        fail(Texts::tr("%1: %2 (allowed: %3)").arg(what, *refusal, allowed));
}

// The parameters as the command line names them, in the order of
// commands::kDocumentedRanges.
constexpr const char* kParameterNames[commands::kParameterCount] = {
    QT_TRANSLATE_NOOP("cli", "range scaling coefficient"),
    QT_TRANSLATE_NOOP("cli", "communication mode"),
    QT_TRANSLATE_NOOP("cli", "active-upload interval"),
};

// "range scaling coefficient 0.2–5.0"
QString documentedRange(int parameter) {
    return Texts::tr(kParameterNames[parameter]) + u' ' + commands::documentedRangeText(parameter);
}

Command commandOf(Args& a) {
    const QString word = a.positional(Texts::tr("command"));
    if (word == u"ports")
        return Command::Ports;
    if (word == u"read")
        return Command::Read;
    if (word == u"poll")
        return Command::Poll;
    if (word == u"listen")
        return Command::Listen;
    if (word == u"scan")
        return Command::Scan;
    if (word == u"record")
        return Command::Record;
    if (word == u"param" || word == u"address") {
        const QString verb = a.positional(Texts::tr("'get' or 'set' after '%1'").arg(word));
        if (verb != u"get" && verb != u"set")
            fail(Texts::tr("%1: '%2' is neither 'get' nor 'set'").arg(word, verb));
        if (word == u"param")
            return verb == u"get" ? Command::ParamGet : Command::ParamSet;
        return verb == u"get" ? Command::AddressGet : Command::AddressSet;
    }
    fail(Texts::tr("unknown command '%1' (the commands: ports, read, "
                   "poll, listen, param get|set, address get|set, scan, record)")
             .arg(word));
}

// The options of read (and poll); false when `name` is none of them.
bool readOption(Args& a, const QString& name, Options& o) {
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

// The options of the commands that go on taking readings (poll and listen):
// how many, and where they go besides standard output; false when `name` is
// none of them.
bool readingsOption(Args& a, const QString& name, Options& o) {
    if (name == u"--count") {
        o.count = wholeNumber(name, a.value(name), 0, std::numeric_limits<int>::max());
    } else if (name == u"--csv") {
        o.csv = nonEmpty(name, a.value(name));
    } else if (name == u"--mqtt") {
        o.mqttUrl = a.value(name);
        QString reason;
        if (!mqtt::parseBrokerUrl(o.mqttUrl, &reason))
            fail(Texts::tr("--mqtt: %1").arg(reason));
    } else if (name == u"--mqtt-prefix") {
        o.mqttPrefix = nonEmpty(name, a.value(name));
        if (const QString problem = mqtt::prefixProblem(o.mqttPrefix); !problem.isEmpty())
            fail(Texts::tr("--mqtt-prefix: %1").arg(problem));
    } else if (name == u"--mqtt-user") {
        o.mqttUser = nonEmpty(name, a.value(name));
    } else {
        return false;
    }
    return true;
}

void parseCommand(Args& a, Options& o) {
    const auto unknown = [](const QString& name) {
        fail(Texts::tr("unknown option '%1' for this command").arg(name));
    };
    switch (o.command) {
    case Command::ParamGet:
    case Command::ParamSet:
        o.parameter = wholeNumber(Texts::tr("parameter"),
                                  a.positional(Texts::tr("parameter number (1, 2 or 3)")), 1,
                                  commands::kParameterCount) -
                      1;
        if (o.command == Command::ParamSet)
            o.value = a.positional(Texts::tr("value"));
        break;
    case Command::AddressSet:
        o.newAddress = a.positional(Texts::tr("new address"));
        break;
    case Command::Record:
        o.file = a.positional(Texts::tr("file name"));
        break;
    default:
        break;
    }
    while (!a.atEnd()) {
        if (!Args::isOption(a.peek()))
            fail(Texts::tr("unexpected argument '%1'").arg(a.peek()));
        const QString name = a.takeOption();
        switch (o.command) {
        case Command::Read:
            if (!readOption(a, name, o))
                unknown(name);
            break;
        case Command::Poll:
            if (name == u"--interval") {
                const QString text = a.value(name);
                // The window's message for a text that is no number names 100
                // as the lowest interval, though 50 is: this one names the
                // range the interval is checked against.
                if (!core::parseNumber(text))
                    fail(Texts::tr("%1: '%2' is not a number from %3 to %4")
                             .arg(name, text)
                             .arg(commands::kMinPollInterval)
                             .arg(commands::kMaxPollInterval));
                refuseIf(commands::refusePollInterval(text), name,
                         Texts::tr("%1 to %2 ms")
                             .arg(commands::kMinPollInterval)
                             .arg(commands::kMaxPollInterval));
                o.intervalMs = commands::pollIntervalMs(text);
            } else if (!readingsOption(a, name, o) && !readOption(a, name, o)) {
                unknown(name);
            }
            break;
        case Command::Listen:
            if (!readingsOption(a, name, o))
                unknown(name);
            break;
        case Command::Scan:
            if (name == u"--from") {
                o.from = wholeNumber(name, a.value(name), 1, kHighestStation);
            } else if (name == u"--to") {
                o.to = wholeNumber(name, a.value(name), 1, kHighestStation);
            } else if (name == u"--bauds") {
                o.bauds.clear();
                for (const QString& rate : a.value(name).split(u','))
                    if (!o.bauds.contains(lineRate(name, rate)))
                        o.bauds.append(lineRate(name, rate));
            } else {
                unknown(name);
            }
            break;
        case Command::ParamSet:
            if (name == u"--force") {
                a.noInlineValue(name);
                o.force = true;
            } else {
                unknown(name);
            }
            break;
        case Command::Record:
            if (name == u"--note")
                o.note = a.value(name);
            else if (name == u"--pdf")
                o.pdf = nonEmpty(name, a.value(name));
            else
                unknown(name);
            break;
        default:
            unknown(name);
        }
    }
}

// The checks the window makes before it sends, on the values given.
void checkLikeTheWindow(Options& o) {
    o.bus.station = QString::number(o.address);
    // What the bus fields give on the line; the checks below refuse fields
    // that give no byte before anything is sent.
    o.read = commands::measurementReadOf(o.bus);
    if (o.stations.size() > 1 && o.command != Command::Read && o.command != Command::Poll &&
        o.command != Command::Listen)
        fail(Texts::tr("--addr: a list of stations is for read, poll and listen; this command "
                       "takes one station"));
    switch (o.command) {
    case Command::Read:
    case Command::Poll:
        refuseIf(commands::refuseMeasurementRead(o.bus), QStringLiteral("read"),
                 Texts::tr("--function 3 or 4, --start 0 to 255, "
                           "--length 1 to 24"));
        if (const auto fn = core::straightByte(o.bus.function); fn != 3 && fn != 4)
            fail(Texts::tr("--function: '%1' is neither 3 nor 4").arg(o.bus.function));
        break;
    case Command::ParamGet:
        refuseIf(commands::refuseParameterRead(o.bus, o.parameter), QStringLiteral("param get"),
                 Texts::tr("--addr 1 to %1").arg(kHighestStation));
        break;
    case Command::ParamSet:
        refuseIf(
            commands::refuseParameterWrite(o.parameter, o.value, o.bus.station),
            QStringLiteral("param set %1 %2").arg(o.parameter + 1).arg(o.value),
            Texts::tr("%1; --force writes any 16-bit value").arg(documentedRange(o.parameter)));
        // The window writes whatever fits in 16 bits; here a value the device does not
        // document needs --force.
        if (!o.force && !commands::withinDocumentedRange(o.parameter, o.value))
            fail(Texts::tr("param set %1 %2: outside the %3 the device documents (--force "
                           "writes it anyway)")
                     .arg(o.parameter + 1)
                     .arg(o.value, documentedRange(o.parameter)));
        break;
    case Command::AddressSet:
        refuseIf(commands::refuseAddressChange(o.bus.station, o.newAddress),
                 QStringLiteral("address set %1").arg(o.newAddress),
                 Texts::tr("a whole number from 1 to %1").arg(commands::kMaxNewAddress));
        // The window takes the integer part of the field ("5.5" is 5); on a
        // command line a fraction is a typing error, never an address.
        wholeNumber(QStringLiteral("address set"), o.newAddress, 1, commands::kMaxNewAddress);
        break;
    case Command::Scan:
        if (o.from > o.to)
            fail(Texts::tr("scan: --from %1 lies above --to %2").arg(o.from).arg(o.to));
        break;
    default:
        break;
    }
}

// The options in front of the command.
void globalOptions(Args& a, Options& o) {
    while (!a.atEnd() && Args::isOption(a.peek())) {
        const QString name = a.takeOption();
        if (name == u"--port") {
            o.port = a.value(name);
            if (o.port->isEmpty())
                fail(Texts::tr("--port: empty port name"));
            if (serial::looksLikeLineUrl(*o.port) && !serial::parseLineUrl(*o.port))
                fail(Texts::tr("--port: '%1' is not tcp://HOST:PORT or rtu+tcp://HOST:PORT "
                               "(PORT 1 to 65535)")
                         .arg(*o.port));
        } else if (name == u"--baud") {
            o.baud = lineRate(name, a.value(name));
        } else if (name == u"--parity") {
            const QString p = a.value(name).toUpper();
            if (p != u"N" && p != u"E" && p != u"O")
                fail(Texts::tr("%1: '%2' is none of N, E, O").arg(name, p));
            o.parity = p[0].toLatin1();
        } else if (name == u"--stop-bits") {
            o.stopBits = wholeNumber(name, a.value(name), 1, 2);
        } else if (name == u"--addr") {
            o.stations = stationList(name, a.value(name));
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

} // namespace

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

Parsed parseArguments(const QStringList& args) {
    Parsed p;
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
        globalOptions(a, o);
        o.command = commandOf(a);
        parseCommand(a, o);
        // The MQTT options only qualify --mqtt: alone they would go unused.
        if (o.mqttUrl.isEmpty() && (!o.mqttPrefix.isEmpty() || !o.mqttUser.isEmpty()))
            fail(Texts::tr("%1 needs --mqtt")
                     .arg(o.mqttPrefix.isEmpty() ? QStringLiteral("--mqtt-user")
                                                 : QStringLiteral("--mqtt-prefix")));
        checkLikeTheWindow(o);
    } catch (const UsageError& e) {
        p.kind = Parsed::Kind::Error;
        p.error = e.reason;
    }
    return p;
}

QString helpText() {
    // Translated whole: a translator sees the options' columns as they line up.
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
  --lang zh|en         the language of the messages (default: Chinese in a
                       zh_* locale, English in any other)
  --help, --version

Commands:
  ports                           COM1..COM16: device and whether it opens
      sensortool-cli ports
  read [--function 3|4] [--start N] [--length N]
                                  one measurement query (3, 0, 4); start
                                  0 to 255, length 1 to 24
      sensortool-cli --port /dev/ttyUSB0 --addr 2 read
  poll [--interval MS] [--count N] [--csv FILE] [read options]
                                  repeated queries (interval 50..60000,
                                  default 1000; count 0: until Ctrl-C);
                                  with a list of stations each round polls
                                  them in turn, the interval is the time of
                                  a round, the count counts rounds, and the
                                  summary has a line per station
      sensortool-cli --port COM1 poll --interval 500 --count 20 --csv run.csv
      sensortool-cli --port COM1 --addr 1,7,12 poll --count 10
                                  --mqtt URL [--mqtt-prefix P] [--mqtt-user U]
                                  also publishes each reading (password from
                                  SENSORTOOL_MQTT_PASSWORD); the broker's
                                  state on standard error, at the end how
                                  many readings it acknowledged
      sensortool-cli --port COM1 poll --mqtt mqtt://broker.local --mqtt-prefix hall2
  listen [--count N] [--csv FILE] [--mqtt URL ...]
                                  send nothing; take the active uploads of
                                  sensors in communication mode 2 as
                                  readings, until N of them (count 0: until
                                  Ctrl-C); frames that are no upload are
                                  said on standard error and counted
      sensortool-cli --port COM1 --addr 7 --json listen --count 5
  param get 1|2|3                 read a parameter: 1 range scaling
                                  coefficient, 2 communication mode,
                                  3 active-upload interval
      sensortool-cli --port COM1 param get 1
  param set 1|2|3 VALUE [--force] write it, read it back, fail if it differs;
                                  the values the device documents:
                                  1 range scaling coefficient 0.2 to 5.0,
                                  2 communication mode 1 (query) or
                                  2 (active upload and query),
                                  3 active-upload interval 1 to 65000 s;
                                  --force writes any 16-bit value
      sensortool-cli --port COM1 param set 3 10
  address get                     ask the sensor for its address (FA 25 ...)
      sensortool-cli --port COM1 address get
  address set NEW                 change the address (1..35) and verify it
      sensortool-cli --port COM1 --addr 1 address set 5
  scan [--from 1] [--to 247] [--bauds LIST]
                                  find the stations on the bus (addresses
                                  1 to 247; rates of 4800, 9600, 14400, 19200)
      sensortool-cli --port COM1 scan --to 35 --bauds 9600,19200
  record FILE [--note TEXT] [--pdf PDF]
                                  write a commissioning record (JSON), and
                                  with --pdf its printable page, as the
                                  window's record writes it
      sensortool-cli --port COM1 --addr 5 record sensor5.json --note "hall 2" --pdf sensor5.pdf

Exit status: 0 success; 1 the device refused or a verification failed;
2 usage error; 3 the port could not be opened, or was lost; 4 no valid reply
(read or poll of several stations: any station; listen: no upload heard, or
a frame that was no upload);
5 poll or listen --mqtt: a reading was not delivered to the broker;
6 the CSV file, the traffic log or standard output could not be written.
)");
}

} // namespace cli
