// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"
#include "line.h"
#include "output.h"
#include "registerrows.h"
#include "registry.h"
#include "writer.h"

#include "core/frames.h"
#include "core/registers.h"
#include "core/reply.h"
#include "serial/outputfile.h"

#include <QFile>

namespace cli {

namespace {

// The highest register or coil number.
constexpr int kHighestRegister = 0xFFFF;

// The dereference at the end relies on fail() not returning. The same holds for the other checks
// here that use a result after fail().
core::ValueType typeOption(const QString& option, const QString& text) {
    const auto t = core::valueTypeOf(text);
    if (!t)
        fail(Texts::tr("%1: '%2' is none of u16, s16, u32, s32, f32, hex, bits").arg(option, text));
    return *t;
}

// The option's name is passed in only for the message, so the user sees which argument was wrong.
core::WordOrder orderOption(const QString& option, const QString& text) {
    const auto o = core::wordOrderOf(text);
    if (!o)
        fail(Texts::tr("%1: '%2' is neither big nor little").arg(option, text));
    return *o;
}

// The block a register command's exchange gave, its values filled by the
// caller where it was ok.
RegisterBlock blockOf(int station, core::Function f, int start, int count, core::ValueType t,
                      core::WordOrder o, const commands::ExchangeOutcome& x) {
    RegisterBlock b;
    b.station = station;
    b.function = f;
    b.start = start;
    b.count = count;
    b.type = t;
    b.order = o;
    // The judgement is copied whether or not the exchange succeeded, so a block without values
    // still tells why.
    b.judgement = x.result.judgement;
    b.rttMs = x.result.rttMs;
    return b;
}

// regs read: registers or bits of any station, read by function 1 to 4 and
// shown in a type, the family's registers named.
class RegsReadCommand final : public Command {
public:
    // Returning false hands a name this command does not know back to the caller. Checks that
    // depend on more than one option wait for check(), since options come in any order.
    bool option(Args& a, const QString& name) override {
        if (name == u"--function") {
            const int f = wholeNumber(name, a.value(name), 1, 4);
            // wholeNumber() has already held f to the four read functions, which is why the result
            // is dereferenced without a test.
            m_function = *core::functionOf(f);
        } else if (name == u"--start") {
            m_start = registerNumber(name, a.value(name), 0, kHighestRegister);
        } else if (name == u"--count") {
            // Kept as text because the upper limit differs for bits and registers, and --function
            // may still follow on the command line.
            m_countText = a.value(name);
        } else if (name == u"--type") {
            m_type = typeOption(name, a.value(name));
        } else if (name == u"--word-order") {
            m_order = orderOption(name, a.value(name));
        } else if (name == u"--csv") {
            m_csvPath = nonEmpty(name, a.value(name));
        } else {
            return false;
        }
        return true;
    }

    bool takesStationList() const override { return true; }

    // Settles m_count, which run() uses for the request. --type is refused for bits first, because
    // type() would otherwise ignore it without a word.
    void check(const Options&) override {
        const bool bits = core::readsBits(m_function);
        if (bits && m_type)
            fail(Texts::tr("--type: functions 1 and 2 read bits, which take no type"));
        const core::ValueType t = type();
        // Without --count one value is read: a --type f32 alone gives a count of 2, as such a
        // value takes two registers.
        m_count = m_countText ? wholeNumber(QStringLiteral("--count"), *m_countText, 1,
                                            bits ? core::kMaxReadBits : core::kMaxReadRegisters)
                              : core::registersPerValue(t);
        // Stops a read that would end in half a value: f32 with --count 3 leaves a remainder of 1
        // and is refused.
        if (m_count % core::registersPerValue(t) != 0)
            fail(Texts::tr("--count: a %1 value takes two registers; %2 is odd")
                     .arg(core::valueTypeName(t))
                     .arg(m_count));
        // The last register is start + count - 1: start 65535 with count 1 passes, with count 2 it
        // reaches 65536 and fails. This also keeps the 16-bit cast of the start in read() from
        // losing anything.
        if (m_start + m_count - 1 > kHighestRegister)
            fail(Texts::tr("--start %1 --count %2: past register %3")
                     .arg(m_start)
                     .arg(m_count)
                     .arg(kHighestRegister));
    }

    // Reads the stations one after another, writing each block as it comes. Only more than one
    // station counts as a list; otherwise o.address is read and its failure gives the exit code.
    core::Task<Exit> run(Run& run) override {
        const Options& o = run.options;
        const bool list = o.stations.size() > 1;
        const QList<int> stations = list ? o.stations : QList<int>{o.address};
        // The file is opened before the first request, so a path that cannot be written ends the
        // run with nothing sent.
        if (!m_csvPath.isEmpty() && !openCsv())
            co_return Exit::Usage;
        QStringList failing;
        for (int station : stations) {
            const QString what = QStringLiteral("regs read at %1").arg(station);
            const commands::ExchangeOutcome x = co_await read(*run.line, station);
            // An exchange that is not done ends the whole run, even within a list, and no block is
            // written for it. One that is done but not ok still yields a block with its verdict,
            // and a list goes on.
            if (!x.done())
                co_return run.line->failure(x, what);
            RegisterBlock b = blockOf(station, m_function, m_start, m_count, type(), m_order, x);
            b.withStation = list;
            if (x.ok())
                b.values = readValues(x.result.request, x.result.reply, type(), m_order);
            run.out.write(b);
            writeCsv(b);
            if (!x.ok()) {
                const Exit e = run.line->failure(x, what);
                if (!list)
                    co_return e;
                failing << QString::number(station);
            }
        }
        // For a list the exit code is NoReply whatever the single failures were, and it takes
        // precedence over a failed CSV file.
        if (!failing.isEmpty()) {
            complain(Texts::tr("regs read failed at stations %1")
                         .arg(failing.join(QStringLiteral(", "))));
            co_return Exit::NoReply;
        }
        co_return m_csvFailed ? Exit::Output : Exit::Ok;
    }

private:
    // The type actually used: Bits for functions 1 and 2, else the option or u16. It depends on
    // m_function, so it is meaningful only once all options are read.
    core::ValueType type() const {
        return core::readsBits(m_function) ? core::ValueType::Bits
                                           : m_type.value_or(core::ValueType::U16);
    }

    // Writes the header at once, so a file has its column names even if no row follows. A failure
    // here is reported and makes run() give up.
    bool openCsv() {
        QString error;
        if (!serial::openOutputFile(m_csv, m_csvPath, serial::OutputMode::Truncate, &error) ||
            !serial::appendWhole(m_csv, registerCsvHeader(), &error)) {
            complain(Texts::tr("cannot write %1: %2").arg(m_csvPath, error));
            return false;
        }
        return true;
    }

    // A row that cannot be written stops the file; the reads go on.
    void writeCsv(const RegisterBlock& b) {
        // Without --csv the file was never opened, so this test also covers runs that record
        // nothing. After a failure no more rows are tried, and the complaint appears once.
        if (!m_csv.isOpen() || m_csvFailed)
            return;
        QString error;
        if (!serial::appendWhole(m_csv, registerCsvRows(b, QDateTime::currentDateTime()), &error)) {
            complain(Texts::tr("CSV recording stopped: %1").arg(error));
            // Remembered for the end of run(), which turns it into Exit::Output if every read went
            // well.
            m_csvFailed = true;
        }
    }

    // The casts rely on check() having bounded m_start and m_count. The CRC goes on last, since it
    // covers the whole request.
    core::Task<commands::ExchangeOutcome> read(Line& line, int station) const {
        QByteArray request = core::readRequest(static_cast<std::uint8_t>(station), m_function,
                                               static_cast<std::uint16_t>(m_start),
                                               static_cast<std::uint16_t>(m_count));
        core::appendCrc(request);
        return line.exchanger().exchangeBytes(core::RequestKind::Register, request);
    }

    core::Function m_function = core::Function::ReadHoldingRegisters;
    int m_start = 0;
    // Unset means one value of the chosen type; check() turns it into m_count.
    std::optional<QString> m_countText;
    int m_count = 1;
    std::optional<core::ValueType> m_type; // unset: u16 for registers
    core::WordOrder m_order = core::WordOrder::Big;
    QString m_csvPath;
    QFile m_csv;
    bool m_csvFailed = false;
};

} // namespace

// A const at namespace scope is local to its file by default; extern lets registry.cpp link to it.
// That is also why it stands outside the unnamed namespace.
extern const CommandEntry kRegsReadCommand{
    u"regs read",
    QT_TRANSLATE_NOOP("cli", R"(  regs read [--function 1|2|3|4] [--start N] [--count N]
            [--type u16|s16|u32|s32|f32|hex|bits] [--word-order big|little]
            [--csv FILE]
                                  read any registers (3 holding, 4 input)
                                  or bits (1 coils, 2 discrete inputs);
                                  N decimal or 0x hex; the sensor's own
                                  registers named with their values;
                                  --csv writes them to FILE too
      sensortool-cli --port COM1 --addr 7 regs read --start 0x10 --count 4 --type f32
)"),
    makeCommand<RegsReadCommand>};

namespace {

// regs write: registers (function 6 for one, 16 for several) or, with
// --coils, coils (5 for one, 15 for several) of any station. A write to the
// family's parameter or address registers keeps to the values the device
// documents unless --force.
class RegsWriteCommand final : public Command {
public:
    void positionals(Args& a) override { trailing(a); }

    // Takes words up to the next option or the end and appends them, so values from several calls
    // add up in order. It returns true even when it took none; check() refuses an empty list.
    bool trailing(Args& a) override {
        while (!a.atEnd() && !Args::isOption(a.peek()))
            m_texts << a.take();
        return true;
    }

    bool option(Args& a, const QString& name) override {
        if (name == u"--start") {
            m_start = registerNumber(name, a.value(name), 0, kHighestRegister);
        } else if (name == u"--type") {
            m_type = typeOption(name, a.value(name));
        } else if (name == u"--word-order") {
            m_order = orderOption(name, a.value(name));
        } else if (name == u"--coils" || name == u"--force") {
            // The conditional below yields the member itself, so one assignment sets either flag.
            a.noInlineValue(name);
            (name == u"--coils" ? m_coils : m_force) = true;
        } else {
            return false;
        }
        return true;
    }

    // The values are converted here and not as they are read, since --type, --word-order or
    // --coils may come after them. Conversion appends to m_words or m_bits, so a second call would
    // double the values.
    void check(const Options&) override {
        if (m_texts.isEmpty())
            fail(Texts::tr("regs write: missing the value(s) to write"));
        if (m_coils)
            checkCoils();
        else
            checkRegisters();
        // Counts registers, not typed values: two f32 values are 4 registers, so from 65534 they
        // would end at 65537 and are refused.
        const int count = static_cast<int>(m_coils ? m_bits.size() : m_words.size());
        if (m_start + count - 1 > kHighestRegister)
            fail(Texts::tr("regs write: %1 values from %2 go past register %3")
                     .arg(count)
                     .arg(m_start)
                     .arg(kHighestRegister));
    }

    // Relies on check() having left at least one word or bit, as front() needs one.
    core::Task<Exit> run(Run& run) override {
        const int station = run.options.address;
        const auto s = static_cast<std::uint8_t>(station);
        const auto start = static_cast<std::uint16_t>(m_start);
        QByteArray request;
        if (m_coils)
            request = m_bits.size() == 1 ? core::writeCoilRequest(s, start, m_bits.front())
                                         : core::writeCoilsRequest(s, start, m_bits);
        else
            request = m_words.size() == 1 ? core::writeRegisterRequest(s, start, m_words.front())
                                          : core::writeRegistersRequest(s, start, m_words);
        core::appendCrc(request);
        // Byte 0 of the frame is the station and byte 1 the function, so the code reported is the
        // one really sent.
        const core::Function f = *core::functionOf(core::byteAt(request, 1));
        // The family's address change answers from the new address.
        const core::RequestKind kind =
            f == core::Function::WriteSingleRegister && m_start == core::kAddressRegister
                ? core::RequestKind::AddressChange
                : core::RequestKind::Register;
        const commands::ExchangeOutcome x =
            co_await run.line->exchanger().exchangeBytes(kind, request);
        const QString what = QStringLiteral("regs write at %1").arg(station);
        if (!x.done())
            co_return run.line->failure(x, what);
        const core::ValueType t = m_coils ? core::ValueType::Bits : type();
        RegisterBlock b =
            blockOf(station, f, m_start, static_cast<int>(m_coils ? m_bits.size() : m_words.size()),
                    t, m_order, x);
        // The values shown are those that were sent, not read back from the device.
        if (x.ok())
            b.values = m_coils ? bitValues(m_start, m_bits)
                               : registerValues(f, m_start, m_words, t, m_order);
        // Written before the failure is returned, so the output has the verdict of a refused write
        // too.
        run.out.write(b);
        if (!x.ok())
            co_return run.line->failure(x, what);
        co_return Exit::Ok;
    }

private:
    // Used for registers only; with --coils, run() sets Bits itself and checkCoils() refuses a
    // --type.
    core::ValueType type() const { return m_type.value_or(core::ValueType::U16); }

    // Fills m_bits, one bit for each typed word, and leaves m_words empty.
    void checkCoils() {
        if (m_type)
            fail(Texts::tr("--type: coils are bits, which take no type"));
        for (const QString& text : m_texts) {
            const auto on = commands::coilState(text);
            if (!on)
                fail(Texts::tr("regs write --coils: '%1' is none of 1, 0, on, off").arg(text));
            m_bits << *on;
        }
        if (m_bits.size() > core::kMaxWriteCoils)
            fail(Texts::tr("regs write --coils: at most %1 coils at once")
                     .arg(core::kMaxWriteCoils));
    }

    // Fills m_words. One text can give two words: 21.5 as f32 is 0x41AC0000, split into 0x41AC and
    // 0x0000 in the order m_order asks for. The limit is therefore tested on the words, after
    // conversion.
    void checkRegisters() {
        for (const QString& text : m_texts) {
            const auto words = core::registersOfValue(text, type(), m_order);
            if (!words)
                fail(Texts::tr("regs write: '%1' is no %2 value")
                         .arg(text, core::valueTypeName(type())));
            m_words << *words;
        }
        if (m_words.size() > core::kMaxWriteRegisters)
            fail(Texts::tr("regs write: at most %1 registers at once")
                     .arg(core::kMaxWriteRegisters));
        // --force lifts only the family's ranges; the conversion, the limit above and the highest
        // register in check() still hold.
        if (m_force)
            return;
        // Each word is tested against its own register, so a long write that merely runs across a
        // family register is caught as well: from 100, the second word is tested as 101.
        for (qsizetype i = 0; i < m_words.size(); ++i)
            refuseFamilyValue(m_start + static_cast<int>(i), m_words[i]);
    }

    // The family's own registers take what param set and address set take.
    void refuseFamilyValue(int address, std::uint16_t word) const {
        const QString where = core::hexWord(static_cast<std::uint16_t>(address));
        // The raw 16-bit word is judged whatever --type was, so half of an f32 is tested like any
        // other word. A register that is neither a parameter's nor the address register takes any
        // word. For the address register 0 is refused, being the broadcast address in Modbus.
        if (const auto parameter = core::parameterOfWriteRegister(address)) {
            if (!commands::registerWithinDocumentedRange(*parameter, word))
                fail(Texts::tr("regs write: %1 at %2 is %3, outside the %4 the device "
                               "documents (--force writes it anyway)")
                         .arg(word)
                         .arg(where, core::formatParameter(*parameter, word),
                              documentedRange(*parameter)));
        } else if (address == core::kAddressRegister &&
                   (word < 1 || word > commands::kMaxNewAddress)) {
            fail(Texts::tr("regs write: %1 at %2 (the address register) is outside the addresses "
                           "1 to %3 (--force writes it anyway)")
                     .arg(word)
                     .arg(where)
                     .arg(commands::kMaxNewAddress));
        }
    }

    QStringList m_texts;
    int m_start = 0;
    std::optional<core::ValueType> m_type; // unset: u16
    core::WordOrder m_order = core::WordOrder::Big;
    // Decides which of the two lists below is filled and sent; the other stays empty.
    bool m_coils = false;
    bool m_force = false;
    QList<std::uint16_t> m_words; // after check(), without --coils
    QList<bool> m_bits;           // after check(), with --coils
};

} // namespace

// QT_TRANSLATE_NOOP only marks the text; commandsUsage() translates it when help is printed. The
// whole block is the lookup key, so a changed space or line break needs its translations updated
// too.
extern const CommandEntry kRegsWriteCommand{
    u"regs write",
    QT_TRANSLATE_NOOP("cli", R"(  regs write --start N VALUE... [--type T] [--word-order big|little]
            [--coils] [--force]
                                  write registers (6 for one, 16 for
                                  several) or, with --coils, coils of 1 or
                                  0 (5 for one, 15 for several); the
                                  sensor's parameter and address registers
                                  take the values param set and address set
                                  take unless --force
      sensortool-cli --port COM1 --addr 7 regs write --start 100 --type f32 21.5
)"),
    makeCommand<RegsWriteCommand>};

} // namespace cli
