// SPDX-License-Identifier: GPL-3.0-or-later
#include "registry.h"

#include "addresscommands.h"
#include "language.h"
#include "listencommand.h"
#include "paramcommands.h"
#include "pollcommand.h"
#include "portscommand.h"
#include "readcommand.h"
#include "recordcommand.h"
#include "scancommand.h"

#include <array>

namespace cli {

namespace {

template <class C> std::unique_ptr<Command> make() {
    return std::make_unique<C>();
}

// Each command's usage is translated whole: a translator sees its columns as
// they line up with the rest of --help.
const std::array kCommands = {
    CommandEntry{
        u"ports",
        QT_TRANSLATE_NOOP(
            "cli", R"(  ports                           COM1..COM16: device and whether it opens
      sensortool-cli ports
)"),
        make<PortsCommand>},
    CommandEntry{u"read",
                 QT_TRANSLATE_NOOP("cli", R"(  read [--function 3|4] [--start N] [--length N]
                                  one measurement query (3, 0, 4); start
                                  0 to 255, length 1 to 24
      sensortool-cli --port /dev/ttyUSB0 --addr 2 read
)"),
                 make<ReadCommand>},
    CommandEntry{
        u"poll",
        QT_TRANSLATE_NOOP("cli", R"(  poll [--interval MS] [--count N] [--csv FILE] [read options]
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
)"),
        make<PollCommand>},
    CommandEntry{u"listen",
                 QT_TRANSLATE_NOOP("cli", R"(  listen [--count N] [--csv FILE] [--mqtt URL ...]
                                  send nothing; take the active uploads of
                                  sensors in communication mode 2 as
                                  readings, until N of them (count 0: until
                                  Ctrl-C); frames that are no upload are
                                  said on standard error and counted
      sensortool-cli --port COM1 --addr 7 --json listen --count 5
)"),
                 make<ListenCommand>},
    CommandEntry{u"param get",
                 QT_TRANSLATE_NOOP(
                     "cli", R"(  param get 1|2|3                 read a parameter: 1 range scaling
                                  coefficient, 2 communication mode,
                                  3 active-upload interval
      sensortool-cli --port COM1 param get 1
)"),
                 make<ParamGetCommand>},
    CommandEntry{
        u"param set",
        QT_TRANSLATE_NOOP(
            "cli", R"(  param set 1|2|3 VALUE [--force] write it, read it back, fail if it differs;
                                  the values the device documents:
                                  1 range scaling coefficient 0.2 to 5.0,
                                  2 communication mode 1 (query) or
                                  2 (active upload and query),
                                  3 active-upload interval 1 to 65000 s;
                                  --force writes any 16-bit value
      sensortool-cli --port COM1 param set 3 10
)"),
        make<ParamSetCommand>},
    CommandEntry{
        u"address get",
        QT_TRANSLATE_NOOP(
            "cli", R"(  address get                     ask the sensor for its address (FA 25 ...)
      sensortool-cli --port COM1 address get
)"),
        make<AddressGetCommand>},
    CommandEntry{
        u"address set",
        QT_TRANSLATE_NOOP(
            "cli", R"(  address set NEW                 change the address (1..35) and verify it
      sensortool-cli --port COM1 --addr 1 address set 5
)"),
        make<AddressSetCommand>},
    CommandEntry{u"scan", QT_TRANSLATE_NOOP("cli", R"(  scan [--from 1] [--to 247] [--bauds LIST]
                                  find the stations on the bus (addresses
                                  1 to 247; rates of 4800, 9600, 14400, 19200)
      sensortool-cli --port COM1 scan --to 35 --bauds 9600,19200
)"),
                 make<ScanCommand>},
    CommandEntry{u"record", QT_TRANSLATE_NOOP("cli", R"(  record FILE [--note TEXT] [--pdf PDF]
                                  write a commissioning record (JSON), and
                                  with --pdf its printable page, as the
                                  window's record writes it
      sensortool-cli --port COM1 --addr 5 record sensor5.json --note "hall 2" --pdf sensor5.pdf
)"),
                 make<RecordCommand>},
};

} // namespace

std::span<const CommandEntry> commandEntries() {
    return kCommands;
}

QString commandNames() {
    QStringList names;
    QStringView word; // the first word of the last name of two words
    for (const CommandEntry& e : kCommands) {
        const qsizetype space = e.name.indexOf(u' ');
        const QStringView first = space < 0 ? e.name : e.name.left(space);
        if (space >= 0 && first == word) {
            names.back() += u'|';
            names.back() += e.name.mid(space + 1);
            continue;
        }
        names << e.name.toString();
        word = space < 0 ? QStringView() : first;
    }
    return names.join(Texts::tr(", ", "between the names of a list in a sentence"));
}

QString commandsUsage() {
    QString usage;
    for (const CommandEntry& e : kCommands)
        usage += Texts::tr(e.usage);
    return usage;
}

} // namespace cli
