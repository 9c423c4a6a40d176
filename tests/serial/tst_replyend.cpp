// SPDX-License-Identifier: GPL-3.0-or-later
// When a whole reply closes its exchange: after the frame gap on a line whose
// bytes come as they come, at once where the transport hands over whole
// frames (MBAP over TCP); an incomplete reply waits for the response timeout
// either way. The same for requests of any length and function.
#include "core/exchange.h"
#include "core/frames.h"
#include "core/linetiming.h"

#include <QTest>

class TstReplyEnd : public QObject {
    Q_OBJECT
private slots:
    void deadline_data();
    void deadline();
    void anyRequest_data();
    void anyRequest();
};

namespace {

constexpr qint64 kWrittenUs = 1'000'000;
constexpr qint64 kArrivedUs = kWrittenUs + 300;
constexpr int kTimeoutMs = 1000;

// The reply to a read of four registers from station 1: 13 bytes.
QByteArray replyBytes() {
    QByteArray r = QByteArray::fromHex("01030804d209e211d00140");
    const std::uint16_t crc =
        core::crc16Modbus(reinterpret_cast<const std::uint8_t*>(r.constData()), r.size());
    r.append(char(crc & 0xFF));
    r.append(char(crc >> 8));
    return r;
}

} // namespace

void TstReplyEnd::deadline_data() {
    QTest::addColumn<core::ReplyEnd>("end");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<qint64>("dueUs");
    const qint64 timeoutUs = kWrittenUs + kTimeoutMs * 1000;
    const qint64 gapUs = core::ExchangeCollector::kMinimumGapUs;
    QTest::newRow("whole, by silence") << core::ReplyEnd::Silence << 13 << kArrivedUs + gapUs;
    QTest::newRow("whole, delimited") << core::ReplyEnd::Delimited << 13 << kArrivedUs;
    QTest::newRow("short, by silence") << core::ReplyEnd::Silence << 9 << timeoutUs;
    QTest::newRow("short, delimited") << core::ReplyEnd::Delimited << 9 << timeoutUs;
}

void TstReplyEnd::deadline() {
    QFETCH(core::ReplyEnd, end);
    QFETCH(int, bytes);
    QFETCH(qint64, dueUs);
    const core::Frame request = core::measurementReadBytes(u"1", u"3", u"0", u"4");
    core::ExchangeCollector c;
    c.begin(core::RequestKind::MeasurementRead, request, kWrittenUs, std::nullopt, kTimeoutMs, end);
    c.add(QByteArrayView(replyBytes()).first(bytes), kArrivedUs);
    QCOMPARE(c.deadlineUs(), dueUs);
    // Closed at its deadline, the verdict is the reply's, whatever the framing.
    const core::ExchangeResult r = c.close(dueUs);
    QCOMPARE(r.judgement.verdict, bytes == 13 ? core::Verdict::Ok : core::Verdict::Short);
}

// A request of any length, of a function whose reply's length it tells or
// not: the response timeout counts from its last byte on the line, and a
// reply of unknown length is whole from its fifth byte.
void TstReplyEnd::anyRequest_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("paced"); // 9600 baud, else no character time
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("verdict");
    const auto closed = [](const char* hex) {
        QByteArray b = QByteArray::fromHex(hex);
        core::appendCrc(b);
        return b;
    };
    const QByteArray write16 = closed("011000640002040001000200");
    const QByteArray report = closed("0111");
    const int ok = int(core::Verdict::Ok);
    const int shortReply = int(core::Verdict::Short);
    QTest::newRow("16, its echo") << write16 << closed("011000640002") << false << true << ok;
    QTest::newRow("16, part of its echo, paced")
        << write16 << closed("011000640002").first(6) << true << false << shortReply;
    QTest::newRow("17, six bytes") << report << closed("011103AABB") << false << true << ok;
    QTest::newRow("17, six bytes, paced") << report << closed("011103AABB") << true << true << ok;
    QTest::newRow("17, three bytes")
        << report << QByteArray::fromHex("011103") << false << false << shortReply;
}

void TstReplyEnd::anyRequest() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(bool, paced);
    QFETCH(bool, whole);
    QFETCH(int, verdict);
    const core::CharacterTime character =
        paced ? core::characterTimeAt(9600) : core::CharacterTime();
    core::ExchangeCollector c;
    c.begin(core::RequestKind::Register, request, kWrittenUs, character, kTimeoutMs);
    const qint64 onLineUs =
        kWrittenUs + static_cast<qint64>(core::frameTimeUs(int(request.size()), character));
    QCOMPARE(c.deadlineUs(), onLineUs + kTimeoutMs * 1000);
    const qint64 arrivedUs = onLineUs + 5000;
    c.add(reply, arrivedUs);
    QCOMPARE(c.deadlineUs(),
             whole ? arrivedUs + core::frameGapUs(character) : onLineUs + kTimeoutMs * 1000);
    QCOMPARE(int(c.close(c.deadlineUs()).judgement.verdict), verdict);
}

QTEST_GUILESS_MAIN(TstReplyEnd)
#include "tst_replyend.moc"
