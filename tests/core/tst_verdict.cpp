// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange path in core: the verdict of the bytes after a request, line
// timing, the exchange counters and the traffic log line. Frames are fixed
// bytes whose checksums were worked out apart from our crc16Modbus.
#include "core/exchangestats.h"
#include "core/linetiming.h"
#include "core/reading.h"
#include "core/trafficlog.h"
#include "core/verdict.h"

#include "hexbytes.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

using core::Direction;
using core::RequestKind;
using core::Verdict;

// Counts heap allocations while `countingAllocations` is set, and the bytes
// they hold (less what is freed meanwhile), to show what adding exchanges
// allocates.
namespace {
// Constant-initialised, so they are ready even if operator new runs before main(); atomic, because
// any thread may allocate.
std::atomic<bool> countingAllocations{false};
// Counts successful calls of operator new; freeing does not lower it.
std::atomic<long> allocations{0};
// A net change, and signed for that reason: a block from before the counting that is freed during
// it is subtracted too.
std::atomic<long> heldBytes{0};
} // namespace

// Replaces the global operator for the whole test program, so allocations made inside core are
// seen as well. Memory taken with malloc directly does not pass through here and is not counted.
void* operator new(std::size_t size) {
    // malloc(0) may return null, which would look like exhausted memory below, while operator new
    // must give a real pointer even for size 0.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (countingAllocations) {
        ++allocations;
        // Takes the block's usable size instead of `size`, because the plain operator delete gets
        // a pointer and no size. Both sides must use the same measure, or the balance would drift.
        heldBytes += long(malloc_usable_size(p));
    }
    return p;
}
void operator delete(void* p) noexcept {
    // The size has to be asked for before free(), after which the pointer may not be used.
    if (countingAllocations && p)
        heldBytes -= long(malloc_usable_size(p));
    std::free(p);
}
// The compiler may call this sized form instead of the plain one; forwarding keeps the subtraction
// in one place.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

// These stand outside the unnamed namespace because the macro specialises a Qt template and has to
// be used at global scope.
Q_DECLARE_METATYPE(RequestKind)
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(Direction)
Q_DECLARE_METATYPE(std::optional<Verdict>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Turns hex text into a request frame. The text must hold at least as many bytes as a Frame has:
// copy_n takes f.size() of them without looking at the length of `b`.
core::Frame frameOf(const char* hex) {
    const QByteArray b = hexBytes(hex);
    core::Frame f{};
    std::copy_n(b.begin(), f.size(), f.begin());
    return f;
}

// Names for the row titles. The switch has no default, so a compiler that checks enum switches can
// point out a kind without a name; "?" is left for values outside the enum.
const char* kindName(RequestKind k) {
    switch (k) {
    case RequestKind::MeasurementRead:
        return "measure";
    case RequestKind::ParameterRead:
        return "paramRead";
    case RequestKind::ParameterWrite:
        return "paramWrite";
    case RequestKind::AddressChange:
        return "addrChange";
    case RequestKind::AddressQuery:
        return "addrQuery";
    case RequestKind::Register:
        return "register";
    }
    return "?";
}

// The nearest-rank percentile of a sorted list, p a whole percentage.
double referencePercentile(const std::vector<double>& sorted, int p) {
    // The rank is p * n / 100 rounded up in whole numbers: with n = 20000 and p = 95 it is 19000,
    // index 18999. For p = 0 the division gives 0, and max() lifts it to the first entry. The list
    // must not be empty.
    const auto n = static_cast<std::int64_t>(sorted.size());
    const std::int64_t rank = std::max<std::int64_t>(1, (p * n + 99) / 100);
    return sorted[static_cast<std::size_t>(rank - 1)];
}

// Half the width of the histogram bin that holds `ms`.
double halfBin(double ms) {
    // Bins are 0.1 ms wide below 100 ms, then 1, 10 and 100 ms. A percentile is given as the
    // middle of its bin, so half a width is the most it may be off.
    if (ms < 100)
        return 0.05;
    if (ms < 1000)
        return 0.5;
    if (ms < 10000)
        return 5;
    return 50;
}

} // namespace

// The slots share no state but the allocation counters above, which memoryIsBounded() and
// aStationsTimesTakeLittle() switch on and off themselves.
class TestVerdict : public QObject {
    Q_OBJECT
private slots:
    void judgeReply_data() {
        QTest::addColumn<RequestKind>("kind");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("code");
        // `code` is given just where the reply carries one, in the exception and gateway rows;
        // elsewhere it must come back as 0.
        auto row = [](RequestKind kind, const char* request, const char* reply, Verdict v,
                      int code = 0) {
            // The title holds both frames in full, so a failing row can be read without looking it
            // up in the table.
            QTest::addRow("%s [%s] %s", kindName(kind), request, reply)
                << kind << hexBytes(request) << hexBytes(reply) << v << code;
        };
        using K = RequestKind;
        using V = Verdict;

        // Four registers: 13 bytes from station 1.
        const char* m = "01 03 00 00 00 04 44 09";
        // The length expected comes from the request: address, function and byte count, 2 x 4 data
        // bytes and 2 of checksum make 13.
        row(K::MeasurementRead, m, "01 03 08 04 D2 09 E2 11 D0 01 40 9A 03", V::Ok);
        row(K::MeasurementRead, m, "", V::Timeout);
        // A single byte is enough to turn a timeout into a short frame: something did answer.
        row(K::MeasurementRead, m, "01", V::Short);
        row(K::MeasurementRead, m, "01 03 08 04 D2 09 E2 11 D0 01 40 9A", V::Short);
        // Two registers where four were asked, whole and checksummed: still short.
        row(K::MeasurementRead, m, "01 03 06 04 D2 09 E2 11 D0 36 85", V::Short);
        row(K::MeasurementRead, m, "01 03 08 04 D2 09 E2 11 D0 01 40 9A 02", V::Crc);
        // The change is in a data byte this time, with the checksum untouched. Neither side of the
        // mismatch can be told from the other, so the verdict is the same.
        row(K::MeasurementRead, m, "01 03 08 04 D2 09 E2 11 D1 01 40 9A 03", V::Crc);
        // A noise byte before a good reply shifts it off its checksum.
        row(K::MeasurementRead, m, "00 01 03 08 04 D2 09 E2 11 D0 01 40 9A 03", V::Crc);
        // Address and function are judged after the checksum has passed, so a mismatch here means
        // another station really spoke and not that a byte was damaged.
        row(K::MeasurementRead, m, "02 03 08 04 D2 09 E2 11 D0 01 40 95 47", V::Address);
        row(K::MeasurementRead, m, "01 04 08 04 D2 09 E2 11 D0 01 40 2B D9", V::Function);
        // 83 is function 03 with bit 7 set, the mark of an exception. Such a reply has 5 bytes, so
        // it must be recognised before the length is held against 13.
        row(K::MeasurementRead, m, "01 83 02 C0 F1", V::Exception, 2);
        row(K::MeasurementRead, m, "01 83", V::Short);
        // Five bytes are a whole exception, so a wrong checksum makes it crc and not short, and
        // its code is not reported.
        row(K::MeasurementRead, m, "01 83 02 C0 F0", V::Crc);
        // A refusal from station 2 is no answer to station 1: the address outranks the exception,
        // and the code stays 0.
        row(K::MeasurementRead, m, "02 83 02 30 F1", V::Address);
        // The refusal is what counts, whatever follows it.
        row(K::MeasurementRead, m, "01 83 02 C0 F1 00", V::Exception, 2);
        // A gateway's 0A and 0B say the device did not answer; the codes around
        // them are the device's own refusals.
        row(K::MeasurementRead, m, "01 83 0A C1 37", V::Gateway, 0x0A);
        row(K::MeasurementRead, m, "01 83 0B 00 F7", V::Gateway, 0x0B);
        row(K::MeasurementRead, m, "01 83 09 81 36", V::Exception, 0x09);
        row(K::MeasurementRead, m, "01 83 0C 41 35", V::Exception, 0x0C);
        // The gateway verdict needs the same proof as any exception: first the checksum, as here,
        // then the address, as in the next row.
        row(K::MeasurementRead, m, "01 83 0B 00 F6", V::Crc);
        row(K::MeasurementRead, m, "05 83 0B 41 36", V::Address);
        // Good checksum over 13 bytes, but the byte count disagrees with them.
        row(K::MeasurementRead, m, "01 03 06 04 D2 09 E2 11 D0 01 40 D6 63", V::Short);
        // The byte count decides which way the length is wrong: 8 was asked, so 06 above is short
        // and 0A here is long, though both frames have 13 bytes.
        row(K::MeasurementRead, m, "01 03 0A 04 D2 09 E2 11 D0 01 40 83 63", V::Long);
        // The first 13 bytes are a good reply, yet the surplus byte is not passed over in silence.
        // The checksum is tested where the reply should end.
        row(K::MeasurementRead, m, "01 03 08 04 D2 09 E2 11 D0 01 40 9A 03 00", V::Long);
        row(K::MeasurementRead, m,
            "01 03 08 04 D2 09 E2 11 D0 01 40 9A 03 01 03 08 04 D2 09 E2 11 D0 01 40 9A 03",
            V::Long);
        // Zero registers: the 5-byte reply with an empty count.
        row(K::MeasurementRead, "01 03 00 00 00 00 45 CA", "01 03 00 20 F0", V::Ok);
        // Function 4 asked: function 4 answers.
        const char* m4 = "01 04 00 00 00 04 F1 C9";
        row(K::MeasurementRead, m4, "01 04 08 04 D2 09 E2 11 D0 01 40 2B D9", V::Ok);
        // The expected function is taken from the request. This same reply is ok for `m` above and
        // wrong for a request with function 04.
        row(K::MeasurementRead, m4, "01 03 08 04 D2 09 E2 11 D0 01 40 9A 03", V::Function);
        row(K::MeasurementRead, m4, "01 84 02 C2 C1", V::Exception, 2);
        // The exception form of function 3 is no exception to function 4.
        row(K::MeasurementRead, m4, "01 83 02 C0 F1", V::Short);
        // A function code with bit 7 set has no exception form: its reply is read whole.
        row(K::MeasurementRead, "01 83 00 00 00 01 85 D4", "01 83 02 12 34 9C F3", V::Ok);

        // One parameter register: 7 bytes.
        const char* pr = "01 03 00 04 00 01 C5 CB";
        // One register makes 3 + 2 + 2 = 7 bytes. The rows below go through the same causes as the
        // measurement read, to show that they follow the length asked for and not a fixed 13.
        row(K::ParameterRead, pr, "01 03 02 27 10 A2 78", V::Ok);
        row(K::ParameterRead, pr, "", V::Timeout);
        row(K::ParameterRead, pr, "01 03 02 27 10 A2", V::Short);
        row(K::ParameterRead, pr, "01 03 02 27 11 A2 78", V::Crc);
        row(K::ParameterRead, pr, "02 03 02 27 10 E6 78", V::Address);
        // 06 is a valid function code with a good checksum and the right length, so nothing but
        // the function is left to object to.
        row(K::ParameterRead, pr, "01 06 02 27 10 A2 B4", V::Function);
        row(K::ParameterRead, pr, "01 83 02 C0 F1", V::Exception, 2);
        row(K::ParameterRead, pr, "01 03 02 27 10 A2 78 FF", V::Long);

        // The write answers with the 8-byte echo (the tool's own receive event
        // is armed at 6).
        const char* pw = "01 06 0A 04 27 10 D1 EF";
        // The good answer to a write is the request itself, byte for byte, unlike a read, whose
        // length depends on the count asked for.
        row(K::ParameterWrite, pw, "01 06 0A 04 27 10 D1 EF", V::Ok);
        row(K::ParameterWrite, pw, "", V::Timeout);
        row(K::ParameterWrite, pw, "01 06 0A 04 27 10", V::Short);
        row(K::ParameterWrite, pw, "01 06 0A 04 27 10 D1 EE", V::Crc);
        row(K::ParameterWrite, pw, "02 06 0A 04 27 10 D1 DC", V::Address);
        row(K::ParameterWrite, pw, "01 03 0A 04 27 10 1D EF", V::Function);
        row(K::ParameterWrite, pw, "01 86 02 C3 A1", V::Exception, 2);
        // The gateway codes mean the same for a write as for a read; 86 is function 06 with bit 7
        // set.
        row(K::ParameterWrite, pw, "01 86 0B 03 A7", V::Gateway, 0x0B);
        row(K::ParameterWrite, pw, "01 06 0A 04 27 10 D1 EF 01 06 0A 04 27 10 D1 EF", V::Long);

        // Station 1 to 5: the reply comes from the new address; a refusal
        // from the old one, which the device keeps.
        const char* ac = "01 06 0B 00 00 05 4B ED";
        // The request goes to 01 and carries 05 as the new address, so the 6-byte reply has to
        // begin with 05.
        row(K::AddressChange, ac, "05 06 01 05 21 7A", V::Ok);
        row(K::AddressChange, ac, "", V::Timeout);
        row(K::AddressChange, ac, "05 06 01 05 21", V::Short);
        row(K::AddressChange, ac, "05 06 01 05 21 7B", V::Crc);
        // Shaped like a good reply but sent from the old address, so the change is not confirmed.
        row(K::AddressChange, ac, "01 06 01 05 20 4A", V::Address);
        // The two address rules side by side: a refusal counts from the old address 01, while the
        // next row shows one from the new address 05 being turned down.
        row(K::AddressChange, ac, "01 86 03 02 61", V::Exception, 3);
        row(K::AddressChange, ac, "05 86 03 43 A0", V::Address);
        row(K::AddressChange, ac, "05 06 01 05 21 7A 00", V::Long);

        // The address query: 6 bytes, FA 25 01 ADDR CRC (the tool records 7).
        const char* aq = "FA 25 02 00 00 01 99 FE";
        row(K::AddressQuery, aq, "FA 25 01 05 E0 A4", V::Ok);
        row(K::AddressQuery, aq, "", V::Timeout);
        row(K::AddressQuery, aq, "FA 25 01 05 E0", V::Short);
        row(K::AddressQuery, aq, "FA 25 01 05 E0 A5", V::Crc);
        // The first byte must repeat the request's FA. The station's own number comes in the
        // fourth byte, so a reply starting with 01 has the wrong address.
        row(K::AddressQuery, aq, "01 25 01 05 D1 80", V::Address);
        row(K::AddressQuery, aq, "FA 03 01 05 01 6F", V::Function);
        // A5 is 25 with bit 7 set: the query has an exception form like the Modbus functions.
        row(K::AddressQuery, aq, "FA A5 01 EB 61", V::Exception, 1);
        row(K::AddressQuery, aq, "FA A5 0B 6B 66", V::Gateway, 0x0B);
        // Still 6 bytes with a good checksum, but the third byte works as a byte count, and 02
        // announces more than the one byte due.
        row(K::AddressQuery, aq, "FA 25 02 05 E0 54", V::Long);
        // The seventh byte the tool waits for is one too many.
        row(K::AddressQuery, aq, "FA 25 01 05 E0 A4 00", V::Long);
    }

    void judgeReply() {
        QFETCH(RequestKind, kind);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(Verdict, verdict);
        QFETCH(int, code);
        // The table keeps requests as bytes; they go back to spaced hex because frameOf() reads
        // text.
        const core::Judgement j = core::judgeReply(kind, frameOf(request.toHex(' ')), reply);
        // Compared as words, so that a failure prints "crc" or "short" instead of a bare number.
        QCOMPARE(core::verdictWord(j.verdict), core::verdictWord(verdict));
        QCOMPARE(j.exceptionCode, code);
    }

    // With no request to compare against, the bytes must speak for themselves: function 03, an
    // even byte count above zero, a matching length and a good checksum. The result is either Ok
    // or Unsolicited.
    void judgeUnsolicited_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Verdict>("verdict");
        auto row = [](const char* bytes, Verdict v) {
            QTest::addRow("%s", bytes) << hexBytes(bytes) << v;
        };
        // An active upload: three registers from station 5.
        row("05 03 06 04 D2 09 E2 11 D0 04 45", Verdict::Ok);
        // The number of registers is free here: byte counts 8 and 2 pass as well as the 6 of an
        // upload.
        row("01 03 08 04 D2 09 E2 11 D0 01 40 9A 03", Verdict::Ok);
        row("01 03 02 27 10 A2 78", Verdict::Ok);
        // Damage gets no verdict of its own: a wrong checksum, and the missing byte in the next
        // row, both end as Unsolicited, not as crc or short.
        row("05 03 06 04 D2 09 E2 11 D0 04 44", Verdict::Unsolicited);
        row("05 03 06 04 D2 09 E2 11 D0 04", Verdict::Unsolicited);
        // Two good frames in a row are not taken apart here, so the length no longer matches the
        // first byte count.
        row("05 03 06 04 D2 09 E2 11 D0 04 45 05 03 06 04 D2 09 E2 11 D0 04 45",
            Verdict::Unsolicited);
        row("00 05 03 06 04 D2 09 E2 11 D0 04 45", Verdict::Unsolicited);
        row("01 04 06 04 D2 09 E2 11 D0 77 63", Verdict::Unsolicited);
        // An odd byte count is no register data.
        row("01 03 05 04 D2 09 E2 11 22 84", Verdict::Unsolicited);
        // No registers at all.
        row("01 03 00 20 F0", Verdict::Unsolicited);
        row("01 06 0A 04 27 10 D1 EF", Verdict::Unsolicited);
        row("FF", Verdict::Unsolicited);
        row("", Verdict::Unsolicited);
    }

    void judgeUnsolicited() {
        QFETCH(QByteArray, bytes);
        QFETCH(Verdict, verdict);
        const core::Judgement j = core::judgeUnsolicited(bytes);
        QCOMPARE(core::verdictWord(j.verdict), core::verdictWord(verdict));
        QCOMPARE(j.exceptionCode, 0);
    }

    // Each verdict has two forms: the fixed English word, which leaves out the code, and the
    // Chinese text, which adds it for exceptions and gateway replies.
    void verdictWords_data() {
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        auto row = [](Verdict v, int code, const char* word, const char* text) {
            QTest::addRow("%s %d", word, code) << v << code << QString(word) << QString(text);
        };
        row(Verdict::Ok, 0, "ok", "正常");
        row(Verdict::Timeout, 0, "timeout", "超时");
        row(Verdict::Short, 0, "short", "短帧");
        row(Verdict::Crc, 0, "crc", "校验错");
        row(Verdict::Address, 0, "address", "地址不符");
        row(Verdict::Function, 0, "function", "功能码不符");
        // The code is written as two upper-case hex digits with a leading zero: 2 becomes 02 and
        // 255, further down, FF.
        row(Verdict::Exception, 2, "exception", "异常 02");
        row(Verdict::Gateway, 0x0A, "gateway", "网关：设备无应答 0A");
        row(Verdict::Gateway, 0x0B, "gateway", "网关：设备无应答 0B");
        row(Verdict::Exception, 0xFF, "exception", "异常 FF");
        row(Verdict::Long, 0, "long", "超长");
        row(Verdict::Unsolicited, 0, "unsolicited", "未请求");
        row(Verdict::NotSent, 0, "not sent", "未发送");
    }

    void verdictWords() {
        QFETCH(Verdict, verdict);
        QFETCH(int, code);
        QFETCH(QString, word);
        QFETCH(QString, text);
        QCOMPARE(core::verdictWord(verdict), word);
        QCOMPARE(core::verdictText(verdict, code), text);
    }

    void lineTiming() {
        // 10 bits a character at 8N1.
        QCOMPARE(core::charTimeUs(9600), 1e7 / 9600);
        QCOMPARE(core::charTimeUs(19200), 1e7 / 19200);
        // Eight characters of 10 bits are 80 bits, at 9600 baud about 8333.3 us. The round-trip
        // rows below rest on this figure.
        QCOMPARE(core::frameTimeUs(8, 9600), 8e7 / 9600);
        QCOMPARE(core::frameTimeUs(0, 4800), 0.0);
    }

    void minimumResponseTimeout_data() {
        QTest::addColumn<RequestKind>("kind");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("baud");
        QTest::addColumn<double>("ms");
        auto row = [](RequestKind kind, const char* request, int baud, double ms) {
            QTest::addRow("%s [%s] %d", kindName(kind), request, baud)
                << kind << hexBytes(request) << baud << ms;
        };
        // (reply bytes + 3.5) x 10 bits / baud, rounded up.
        row(RequestKind::MeasurementRead, "01 03 00 00 00 04 44 09", 9600, 18);  // 17.19
        row(RequestKind::MeasurementRead, "01 03 00 00 00 04 44 09", 19200, 9);  // 8.59
        // Hex 18 asks for 24 registers, so the reply has 3 + 48 + 2 = 53 bytes; (53 + 3.5) x 10 /
        // 4800 s is 117.71 ms, rounded up to 118.
        row(RequestKind::MeasurementRead, "01 03 00 00 00 18 45 C0", 4800, 118); // 117.71
        row(RequestKind::ParameterWrite, "01 06 0A 04 27 10 D1 EF", 4800, 24);   // 23.96
        row(RequestKind::ParameterRead, "01 03 00 04 00 01 C5 CB", 14400, 8);    // 7.29
        // The request is 8 bytes as usual, but the 6 bytes of the reply are what counts: 9.5
        // characters at 9600 baud.
        row(RequestKind::AddressQuery, "FA 25 02 00 00 01 99 FE", 9600, 10);     // 9.90
        row(RequestKind::AddressChange, "01 06 0B 00 00 05 4B ED", 19200, 5);    // 4.95
    }

    void minimumResponseTimeout() {
        QFETCH(RequestKind, kind);
        QFETCH(QByteArray, request);
        QFETCH(int, baud);
        QFETCH(double, ms);
        QCOMPARE(core::minimumResponseTimeoutMs(kind, frameOf(request.toHex(' ')), baud), ms);
    }

    void roundTrip_data() {
        QTest::addColumn<qint64>("writeUs");
        QTest::addColumn<int>("requestBytes");
        QTest::addColumn<qint64>("lastUs");
        QTest::addColumn<int>("baud");
        QTest::addColumn<double>("ms");
        // 8 bytes at 9600 are on the line for 8333.3 us after the write.
        QTest::newRow("9600 reply 23.4 ms after")
            << qint64(1000000) << 8 << qint64(1031733) << 9600 << 23.399667;
        QTest::newRow("19200") << qint64(0) << 8 << qint64(20000) << 19200 << 15.833333;
        // The request needs 16666.7 us from the stamp at 5, so the reply ends a third of a
        // microsecond later: fractions must survive the subtraction.
        QTest::newRow("4800") << qint64(5) << 8 << qint64(16672) << 4800 << 0.000333;
        // The request would be on the line until 8333.3 us, but the reply is stamped 5000. The
        // result stops at 0 instead of going negative.
        QTest::newRow("reply stamped before the request left")
            << qint64(0) << 8 << qint64(5000) << 9600 << 0.0;
    }

    void roundTrip() {
        QFETCH(qint64, writeUs);
        QFETCH(int, requestBytes);
        QFETCH(qint64, lastUs);
        QFETCH(int, baud);
        QFETCH(double, ms);
        // The expected figures are rounded to six decimals, so an absolute tolerance is used;
        // QCOMPARE's relative one would be too strict, above all for 0.000333.
        QVERIFY(qAbs(core::roundTripMs(writeUs, requestBytes, lastUs, baud) - ms) < 1e-6);
    }

    // 0 and 100 are included because they must give the smallest and the largest time.
    void percentiles_data() {
        QTest::addColumn<int>("p");
        for (int p : {0, 1, 5, 25, 50, 75, 90, 95, 99, 100})
            QTest::addRow("p%d", p) << p;
    }

    void percentiles() {
        QFETCH(int, p);
        // Mostly fast replies, a tail of slow ones across every bin range.
        QRandomGenerator rng(12);
        std::vector<double> times;
        core::ExchangeStats stats;
        for (int i = 0; i < 20000; ++i) {
            // Out of 100 picks, 80 fall in 5-95 ms, 14 in 90-990, 5 in 900-10400 and 1 in
            // 9000-69000. The ranges overlap at 100, 1000 and 10000, where the bin width changes.
            const int pick = rng.bounded(100);
            const double ms = pick < 80   ? 5 + rng.generateDouble() * 90
                              : pick < 94 ? 90 + rng.generateDouble() * 900
                              : pick < 99 ? 900 + rng.generateDouble() * 9500
                                          : 9000 + rng.generateDouble() * 60000;
            times.push_back(ms);
            // Spread over stations 1 to 3, while the percentile asked for below is the overall
            // one, so the result has to cover the three together.
            stats.add(1 + i % 3, Verdict::Ok, ms);
        }
        std::sort(times.begin(), times.end());
        const double want = referencePercentile(times, p);
        const auto got = stats.rttPercentile(p);
        QVERIFY(got);
        // The small extra on top of half a bin absorbs floating-point rounding when a time lies
        // right on the edge of its bin.
        QVERIFY2(qAbs(*got - want) <= halfBin(want) + 1e-9,
                 qPrintable(QStringLiteral("got %1, want %2").arg(*got).arg(want)));
    }

    void percentilesPerStation() {
        core::ExchangeStats stats;
        for (int i = 1; i <= 100; ++i) {
            stats.add(1, Verdict::Ok, i * 1.0);
            stats.add(2, Verdict::Ok, 500.0 + i);
        }
        // Whole milliseconds fall on the middle of their bins, both below 100 ms and in the 1 ms
        // bins above, so exact values can be expected.
        QCOMPARE(stats.rttPercentile(1, 50), 50.0);
        QCOMPARE(stats.rttPercentile(1, 95), 95.0);
        QCOMPARE(stats.rttPercentile(2, 50), 550.0);
        QCOMPARE(stats.rttPercentile(2, 100), 600.0);
        // Over both stations there are 200 times. The median has rank 100, and that is station 1's
        // largest, 100 ms.
        QCOMPARE(stats.rttPercentile(50), 100.0);
        // Without any time the answer is nullopt and not 0, which would pass for a very fast
        // reply.
        QCOMPARE(stats.rttPercentile(3, 50), std::nullopt);
        QCOMPARE(core::ExchangeStats().rttPercentile(50), std::nullopt);
    }

    void extremesAreExact() {
        core::ExchangeStats stats;
        // Given out of order, and with ends that a bin would blur: 61234.5 lies in a bin 100 ms
        // wide. The smallest and largest must therefore be kept apart from the bins.
        for (double ms : {23.37, 41.234, 0.012, 61234.5, 812.25})
            stats.add(7, Verdict::Ok, ms);
        const auto t = stats.forAddress(7);
        QCOMPARE(t.rttMinMs, 0.012);
        QCOMPARE(t.rttMaxMs, 61234.5);
        QCOMPARE(stats.rttPercentile(0), 0.012);
        QCOMPARE(stats.rttPercentile(100), 61234.5);
        // The middle time, to its bin: 41.234 rounds to 41.2.
        QCOMPARE(stats.rttPercentile(50), 41.2);
        // A single time is every percentile, exactly.
        core::ExchangeStats one;
        one.add(1, Verdict::Ok, 23.37);
        // By its bin this would be 23.4. The exact result shows that a percentile is held within
        // the smallest and largest time seen.
        QCOMPARE(one.rttPercentile(50), 23.37);
    }

    void countsPerStation() {
        core::ExchangeStats stats;
        stats.add(1, Verdict::Ok, 20.0);
        stats.add(1, Verdict::Ok, 22.0);
        stats.add(1, Verdict::Timeout, std::nullopt);
        stats.add(3, Verdict::Crc, 30.0);
        stats.add(3, Verdict::Exception, 25.0);
        stats.add(3, Verdict::Long, 24.0);
        // Unrequested bytes belong to no station. The 0 passed here must not make a station 0
        // appear in addresses().
        stats.add(0, Verdict::Unsolicited, std::nullopt);
        stats.add(0, Verdict::Unsolicited, std::nullopt);

        QCOMPARE(stats.addresses(), QList<int>({1, 3}));
        const auto all = stats.total();
        // Eight entries were added, and the two unsolicited ones are not requests.
        QCOMPARE(all.requests, 6);
        QCOMPARE(all.count(Verdict::Ok), 2);
        QCOMPARE(all.count(Verdict::Timeout), 1);
        QCOMPARE(all.count(Verdict::Crc), 1);
        QCOMPARE(all.count(Verdict::Exception), 1);
        QCOMPARE(all.count(Verdict::Long), 1);
        QCOMPARE(all.count(Verdict::Unsolicited), 2);
        QCOMPARE(all.rttMinMs, 20.0);
        // The 30 ms came with a crc verdict: round trips are kept whatever the verdict, and not
        // just for good replies.
        QCOMPARE(all.rttMaxMs, 30.0);

        const auto one = stats.forAddress(1);
        QCOMPARE(one.requests, 3);
        QCOMPARE(one.count(Verdict::Ok), 2);
        QCOMPARE(one.count(Verdict::Crc), 0);
        QCOMPARE(one.rttMaxMs, 22.0);
        const auto three = stats.forAddress(3);
        QCOMPARE(three.requests, 3);
        QCOMPARE(three.count(Verdict::Ok), 0);
        QCOMPARE(three.rttMinMs, 24.0);
        // Asking for a station without an entry gives zero counts. The two unsolicited entries
        // show up in the total alone.
        QCOMPARE(stats.forAddress(0).requests, 0);
        QCOMPARE(stats.forAddress(0).count(Verdict::Unsolicited), 0);

        // reset() must clear the times along with the counts, or old extremes would leak into the
        // next run.
        stats.reset();
        QVERIFY(stats.addresses().isEmpty());
        QCOMPARE(stats.total().requests, 0);
        QCOMPARE(stats.total().count(Verdict::Unsolicited), 0);
        QCOMPARE(stats.total().rttMaxMs, std::nullopt);
        QCOMPARE(stats.rttPercentile(50), std::nullopt);
    }

    // Memory is bounded: once a station has had times over every range of
    // bins, nothing more is allocated however many come.
    void memoryIsBounded() {
        core::ExchangeStats stats;
        // Fills the bins of all 256 addresses first. The step follows the bin width, 0.1 ms below
        // 100, 1 below 1000, then 10, so no bin is stepped over and left to be allocated later.
        for (int address = 0; address < 256; ++address)
            for (double ms = 0; ms < 70000; ms += ms < 100 ? 0.1 : ms < 1000 ? 1 : 10)
                stats.add(address, Verdict::Ok, ms);
        QRandomGenerator rng(7);
        // The counter sees an allocation.
        countingAllocations = true;
        std::vector<int> probe(100, 1);
        countingAllocations = false;
        QCOMPARE(probe.back(), 1);
        // Without this the zero below would prove nothing: it would also come out if the replaced
        // operator new were not in use.
        QVERIFY(allocations.load() > 0);

        // Clears what the probe vector has added, so that the count starts from nothing.
        allocations = 0;
        countingAllocations = true;
        // Verdicts are random too, so the kinds that are counted apart from requests go through
        // the same check.
        for (int i = 0; i < 1000000; ++i)
            stats.add(rng.bounded(256), static_cast<Verdict>(rng.bounded(core::kVerdictCount)),
                      rng.generateDouble() * 70000);
        countingAllocations = false;
        QCOMPARE(allocations.load(), 0L);
        // Unsolicited and NotSent are no part of `requests`, so they are added to account for each
        // add() above, the filling loop included.
        QVERIFY(stats.total().requests + stats.total().count(Verdict::Unsolicited) +
                    stats.total().count(Verdict::NotSent) >
                1000256);
    }

    // A polled station's round trips lie within a few milliseconds of each
    // other: with its counters its histogram takes under 2 KiB (a station
    // has two, the monitor's and its client's), not the 13 KB of every bin;
    // a station that has had no time holds no bins.
    void aStationsTimesTakeLittle_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("spread"); // ms
        QTest::addColumn<long>("most");     // bytes
        // The 2 ms of spread cover about 20 bins of 0.1 ms, and the gateway row's 12 ms about 120.
        QTest::addRow("pty, 14-16 ms") << 14.0 << 2.0 << 2048L;
        QTest::addRow("a gateway, 40-52 ms") << 40.0 << 12.0 << 2048L;
        // Scattered over 300 bins, more pages: still a quarter of every bin's.
        QTest::addRow("slow and scattered, 150-450 ms") << 150.0 << 300.0 << 4096L;
        // A negative spread is a mark, not a range: the test then adds timeouts without a time.
        QTest::addRow("no time (timeouts)") << 0.0 << -1.0 << 512L;
    }
    void aStationsTimesTakeLittle() {
        QFETCH(double, from);
        QFETCH(double, spread);
        QFETCH(long, most);
        core::ExchangeStats stats;
        // Uses station 1, so that station 2's own entry is still to be made and falls inside the
        // counted stretch.
        stats.add(1, Verdict::Ok, 20.0); // the overall histogram and the map are there
        QRandomGenerator rng(3);
        heldBytes = 0;
        countingAllocations = true;
        // Ten thousand times land in the same few bins. If memory grew with each time, a double
        // apiece would take 80000 bytes, far over the limit.
        for (int i = 0; i < 10000; ++i)
            stats.add(2, spread < 0 ? Verdict::Timeout : Verdict::Ok,
                      spread < 0 ? std::nullopt
                                 : std::optional(from + rng.generateDouble() * spread));
        countingAllocations = false;
        // The station's entry in the map with its counters, and its bins.
        const long held = heldBytes.load();
        QVERIFY2(held <= most, qPrintable(QString::number(held)));
        QCOMPARE(stats.forAddress(2).requests, 10000);
    }

    void summaries_data() {
        // A row needs kVerdictCount entries, because summaries() uses each verdict's number as an
        // index. Adding a verdict means adding a column here.
        QTest::addColumn<QList<int>>("counts"); // per Verdict, in its order
        QTest::addColumn<QList<double>>("rtts");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("console");
        // ok, timeout, short, crc, address, function, exception, gateway, long, unsolicited,
        // not sent
        QList<double> rtts(1172, 23.4);
        // With the 1172 above this makes 1234 times. The 95th percentile has rank 1173, the very
        // first of the slower ones, so a rank too low by one would show 23.4.
        rtts.append(QList<double>(62, 31.0));
        // Sent is 1234 + 3 + 1 = 1238. Causes with a count of zero are left out, and the strip
        // rounds the times to whole milliseconds.
        QTest::newRow("mostly ok") << QList<int>{1234, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0} << rtts
                                   << QString("应答 1234 · 超时 3 · 校验错 1 · 往返 23/31 ms")
                                   << QString("sent 1238, ok 1234, timeout 3, crc 1, rtt median "
                                              "23.4 ms, p95 31.0 ms");
        // Twenty times: the median has rank 10, giving 23.5, and the 95th percentile rank 19, the
        // first 36.6. The strip rounds them to 24 and 37.
        QList<double> round(18, 23.5);
        round.append({36.6, 36.6});
        // Requests not sent are no requests sent: counted apart.
        QTest::newRow("every cause")
            << QList<int>{20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << round
            << QString(
                   "应答 20 · 超时 1 · 短帧 2 · 校验错 3 · 地址不符 4 · 功能码不符 5 · 异常 6 · "
                   "网关：设备无应答 7 · 超长 8 · 未请求 9 · 未发送 10 · 往返 24/37 ms")
            << QString("sent 56, ok 20, timeout 1, short 2, crc 3, address 4, function 5, "
                       "exception 6, gateway 7, long 8, unsolicited 9, not sent 10, rtt median "
                       "23.5 ms, p95 36.6 ms");
        // Without a single time the round-trip part is dropped, while the ok count stays even at
        // 0.
        QTest::newRow("nothing came back")
            << QList<int>{0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0} << QList<double>{}
            << QString("应答 0 · 超时 5") << QString("sent 5, ok 0, timeout 5");
        QTest::newRow("nothing yet") << QList<int>(core::kVerdictCount, 0) << QList<double>{}
                                     << QString("应答 0") << QString("sent 0, ok 0");
    }

    void summaries() {
        QFETCH(QList<int>, counts);
        QFETCH(QList<double>, rtts);
        QFETCH(QString, strip);
        QFETCH(QString, console);
        // Entries go in verdict by verdict, and Ok has the number 0. A row's times therefore run
        // out with its ok replies, and the other verdicts are added without one.
        core::ExchangeStats stats;
        // The round trips go with the ok replies.
        for (int v = 0; v < core::kVerdictCount; ++v)
            for (int i = 0; i < counts[v]; ++i)
                stats.add(1, static_cast<Verdict>(v),
                          v == 0 && i < rtts.size() ? std::optional<double>(rtts[i])
                                                    : std::nullopt);
        QCOMPARE(stats.stripSummary(), strip);
        QCOMPARE(stats.consoleSummary(), console);
    }

    void isoTime_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        const QDate d(2026, 12, 31);
        const QTime t(9, 15, 2, 125);
        QTest::newRow("+08:00") << QDateTime(d, t, QTimeZone(8 * 3600))
                                << QString("2026-12-31T09:15:02.125+08:00");
        QTest::newRow("+00:00 offset")
            << QDateTime(d, t, QTimeZone(0)) << QString("2026-12-31T09:15:02.125+00:00");
        // A UTC time gets +00:00 like any other offset. Qt's own ISO format would write Z here, so
        // both forms of zero offset are tested.
        QTest::newRow("+00:00 UTC")
            << QDateTime(d, t, QTimeZone::utc()) << QString("2026-12-31T09:15:02.125+00:00");
        QTest::newRow("-03:30") << QDateTime(d, t, QTimeZone(-(3 * 3600 + 1800)))
                                << QString("2026-12-31T09:15:02.125-03:30");
        QTest::newRow("+05:45") << QDateTime(d, QTime(0, 0), QTimeZone(5 * 3600 + 45 * 60))
                                << QString("2026-12-31T00:00:00.000+05:45");
        QTest::newRow("Asia/Shanghai") << QDateTime(d, t, QTimeZone("Asia/Shanghai"))
                                       << QString("2026-12-31T09:15:02.125+08:00");
        // Named zones are looked up in the system's time zone data. The winter and summer rows
        // show that the offset is the one valid on that date, not a fixed one for the zone.
        QTest::newRow("Europe/London winter") << QDateTime(d, t, QTimeZone("Europe/London"))
                                              << QString("2026-12-31T09:15:02.125+00:00");
        QTest::newRow("Europe/London summer")
            << QDateTime(QDate(2026, 7, 1), t, QTimeZone("Europe/London"))
            << QString("2026-07-01T09:15:02.125+01:00");
        // Before the epoch, an offset west of UTC, a year of three digits.
        QTest::newRow("before the epoch")
            << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc())
            << QString("1969-12-31T23:59:59.999+00:00");
        // In UTC this is already 00:30 on 1 March. The date printed must be the local one, 29
        // February.
        QTest::newRow("offset crosses the day")
            << QDateTime(QDate(2024, 2, 29), QTime(23, 30), QTimeZone(-3600))
            << QString("2024-02-29T23:30:00.000-01:00");
        QTest::newRow("year below 1000")
            << QDateTime(QDate(999, 3, 1), QTime(1, 2, 3, 4), QTimeZone::utc())
            << QString("0999-03-01T01:02:03.004+00:00");
        // The hours of this offset are 0, so the minus sign has to come from the whole offset:
        // taken from the hours it would be lost.
        QTest::newRow("minus half an hour")
            << QDateTime(d, t, QTimeZone(-1800)) << QString("2026-12-31T09:15:02.125-00:30");
    }

    // Local time, as the tool stamps its readings: the text is the one Qt
    // gives for the same instant and offset.
    void isoTimeOfLocalTime() {
        // The expected text is built from the same instant, so the test holds in whatever zone the
        // machine is set to.
        const QDateTime now = QDateTime::currentDateTime();
        const int offset = now.offsetFromUtc();
        // The sign is put in separately below, so the division works on the absolute value: -1800
        // s gives 30 minutes, then 00:30.
        const int minutes = std::abs(offset) / 60;
        const QString expected = now.toString("yyyy-MM-dd'T'HH:mm:ss.zzz") +
                                 (offset < 0 ? '-' : '+') +
                                 QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
        QCOMPARE(core::isoTime(now), expected);
        const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0, 0, 7), Qt::LocalTime);
        // The machine's offset in July is not known here, so the comparison stops after the 23
        // characters of date and time.
        QCOMPARE(core::isoTime(summer).left(23), QString("2026-07-01T12:00:00.007"));
    }

    void isoTime() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        // The core:: is needed: inside this class the bare name would find the slot itself.
        QCOMPARE(core::isoTime(time), text);
    }

    // A line has five fields parted by tabs: time, direction, bytes, verdict and round trip. An
    // empty field keeps its tab.
    void trafficLogLine_data() {
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<Verdict>>("verdict");
        QTest::addColumn<int>("code");
        QTest::addColumn<std::optional<double>>("rtt");
        QTest::addColumn<QString>("line");
        const std::optional<double> none;
        const std::optional<Verdict> noVerdict;
        auto row = [](const char* name, Direction dir, const char* bytes, std::optional<Verdict> v,
                      int code, std::optional<double> rtt, const char* line) {
            QTest::addRow("%s", name)
                << dir << hexBytes(bytes) << v << code << rtt << QString(line);
        };
        // A sent frame has no verdict yet, written as "-", and no round trip, so the line ends
        // with a tab.
        row("TX 01 03 00 00 00 04 44 09", Direction::Tx, "01 03 00 00 00 04 44 09", noVerdict, 0,
            none, "2026-12-31T09:15:02.125+08:00\tTX\t01 03 00 00 00 04 44 09\t-\t");
        row("RX ok", Direction::Rx, "01 03 08 04 D2 09 E2 11 D0 01 40 9A 03", Verdict::Ok, 0, 23.4,
            "2026-12-31T09:15:02.125+08:00\tRX\t01 03 08 04 D2 09 E2 11 D0 01 40 9A 03\tok\t23.4");
        row("RX rtt rounds to one decimal", Direction::Rx, "01 03 02 27 10 A2 78", Verdict::Ok, 0,
            7.96, "2026-12-31T09:15:02.125+08:00\tRX\t01 03 02 27 10 A2 78\tok\t8.0");
        // Nothing was received, so the direction is "--" and the field for the bytes is empty, but
        // the timeout still gets its line.
        row("timeout", Direction::None, "", Verdict::Timeout, 0, none,
            "2026-12-31T09:15:02.125+08:00\t--\t\ttimeout\t");
        // The log joins the English verdict word and the code in two hex digits within one field,
        // with a space and not a tab.
        row("exception 02", Direction::Rx, "01 83 02 C0 F1", Verdict::Exception, 2, 18.0,
            "2026-12-31T09:15:02.125+08:00\tRX\t01 83 02 C0 F1\texception 02\t18.0");
        row("gateway 0B", Direction::Rx, "01 83 0B 00 F7", Verdict::Gateway, 0x0B, 18.26,
            "2026-12-31T09:15:02.125+08:00\tRX\t01 83 0B 00 F7\tgateway 0B\t18.3");
        row("crc with lower-case hex input", Direction::Rx, "fa 25 01 05 e0 a5", Verdict::Crc, 0,
            9.0, "2026-12-31T09:15:02.125+08:00\tRX\tFA 25 01 05 E0 A5\tcrc\t9.0");
        row("unsolicited", Direction::Rx, "FF", Verdict::Unsolicited, 0, none,
            "2026-12-31T09:15:02.125+08:00\tRX\tFF\tunsolicited\t");
    }

    void trafficLogLine() {
        QFETCH(Direction, direction);
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<Verdict>, verdict);
        QFETCH(int, code);
        QFETCH(std::optional<double>, rtt);
        QFETCH(QString, line);
        // A fixed offset instead of local time, so the expected lines are the same on each
        // machine.
        const QDateTime time(QDate(2026, 12, 31), QTime(9, 15, 2, 125), QTimeZone(8 * 3600));
        const QString got = core::trafficLogLine(time, direction, bytes, verdict, code, rtt);
        QCOMPARE(got, line);
        // Holds even for rows with empty fields, so whoever splits a line at its tabs finds each
        // field at its place.
        QCOMPARE(got.split(u'\t').size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestVerdict)
#include "tst_verdict.moc"
