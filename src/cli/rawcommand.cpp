// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"
#include "line.h"
#include "output.h"
#include "registerrows.h"
#include "registry.h"
#include "writer.h"

#include "commands/registermaster.h"
#include "core/frames.h"

namespace cli {

namespace {

// The longest frame on the line: address, PDU and CRC.
constexpr qsizetype kLongestFrame = 256;

// raw FRAME: a frame typed in hexadecimal, closed by its CRC unless it has
// one (--with-crc), sent through the engine like any request; the reply
// shown, judged by the frame's function and, for a read, decoded.
class RawCommand final : public Command {
public:
    // The text is only stored here; check() turns it into bytes, so --with-crc may come before or
    // after the frame.
    void positionals(Args& a) override { m_text = a.positional(Texts::tr("frame in hexadecimal")); }

    bool option(Args& a, const QString& name) override {
        if (name != u"--with-crc")
            return false;
        a.noInlineValue(name);
        m_withCrc = true;
        return true;
    }

    // Leaves in m_frame exactly the bytes that run() sends, so it must come first. The size is
    // judged before the CRC is appended: "01 03 00 00 00 04" is six bytes, within 2 to 254, and
    // goes on the line as eight.
    void check(const Options&) override {
        const auto bytes = commands::hexBytes(m_text);
        if (!bytes)
            fail(Texts::tr("raw: '%1' is not bytes in hexadecimal (\"01 03 00 00 00 04\")")
                     .arg(m_text));
        m_frame = *bytes;
        // The least is an address and a function, and two bytes more when the CRC is typed too.
        // Without --with-crc the upper bound leaves room for the CRC: 254 typed bytes become the
        // longest frame of 256.
        const qsizetype least = m_withCrc ? 4 : 2;
        const qsizetype most = m_withCrc ? kLongestFrame : kLongestFrame - 2;
        if (m_frame.size() < least || m_frame.size() > most)
            fail(m_withCrc ? Texts::tr("raw: with --with-crc a frame of %1 to %2 bytes: address, "
                                       "function, data and CRC")
                                 .arg(least)
                                 .arg(most)
                           : Texts::tr("raw: a frame of %1 to %2 bytes: address, function and data "
                                       "(its CRC is appended)")
                                 .arg(least)
                                 .arg(most));
        if (!m_withCrc)
            core::appendCrc(m_frame);
    }

    core::Task<Exit> run(Run& run) override {
        // Only a frame typed with --with-crc can get here with a wrong CRC, since check() closes
        // the others itself. It is a warning and no refusal, so a deliberately bad frame can be
        // sent.
        if (!core::crcCloses(m_frame))
            say(Texts::tr("warning: the frame's last two bytes are not its CRC; sent as they are"));
        Line& line = *run.line;
        const commands::ExchangeOutcome x =
            co_await line.exchanger().exchangeBytes(core::RequestKind::Register, m_frame);
        // An exchange that did not run to its end has no judged reply, so nothing is written to
        // the output and only the failure is told.
        if (!x.done())
            co_return line.failure(x, QStringLiteral("raw"));
        RawExchange r;
        r.request = x.result.request;
        r.reply = x.result.reply;
        r.judgement = x.result.judgement;
        r.rttMs = x.result.rttMs;
        // Values are decoded only from a reply judged good. For any other, r.values stays empty
        // and the bytes and the judgement are still written.
        if (x.ok()) {
            r.values = readValues(r.request, r.reply, core::ValueType::U16, core::WordOrder::Big);
            // Byte 1 is the function code, after the address; check() guarantees it is there. A
            // code that functionOf() does not know is taken as a read of holding registers.
            r.bits = core::readsBits(core::functionOf(core::byteAt(r.request, 1))
                                         .value_or(core::Function::ReadHoldingRegisters));
        }
        run.out.write(r);
        // The exchange is written before this test, so a bad reply is shown in full and then gives
        // its failure exit code.
        if (!x.ok())
            co_return line.failure(x, QStringLiteral("raw"));
        co_return Exit::Ok;
    }

private:
    QString m_text;
    bool m_withCrc = false;
    QByteArray m_frame; // as it goes on the line, after check()
};

} // namespace

extern const CommandEntry kRawCommand{
    u"raw",
    QT_TRANSLATE_NOOP("cli",
                      R"(  raw FRAME [--with-crc]          send a frame in hexadecimal, its CRC
                                  appended unless --with-crc; the reply
                                  shown and judged
      sensortool-cli --port COM1 raw "01 03 00 00 00 04"
)"),
    makeCommand<RawCommand>};

} // namespace cli
