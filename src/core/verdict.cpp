// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict.h"

namespace core {

namespace {

// Address, function, code and CRC.
constexpr qsizetype kExceptionLength = kExceptionReplyLength;
// Address, function, byte count and CRC around the data of a counted reply.
constexpr qsizetype kCountedOverhead = 5;
// A read reply carries at most 125 registers.
constexpr int kMaxReadDataBytes = 250;

} // namespace

QString verdictWord(Verdict v) {
    switch (v) {
    case Verdict::Ok:
        return QStringLiteral("ok");
    case Verdict::Timeout:
        return QStringLiteral("timeout");
    case Verdict::Short:
        return QStringLiteral("short");
    case Verdict::Crc:
        return QStringLiteral("crc");
    case Verdict::Address:
        return QStringLiteral("address");
    case Verdict::Function:
        return QStringLiteral("function");
    case Verdict::Exception:
        return QStringLiteral("exception");
    case Verdict::Gateway:
        return QStringLiteral("gateway");
    case Verdict::Long:
        return QStringLiteral("long");
    case Verdict::Unsolicited:
        return QStringLiteral("unsolicited");
    case Verdict::NotSent:
        return QStringLiteral("not sent");
    }
    return {};
}

// Searches through verdictWord itself, so the two directions cannot drift apart. The loop needs
// the enumerators to run from 0 without gaps up to kVerdictCount.
std::optional<Verdict> verdictOfWord(QStringView word) {
    for (int v = 0; v < kVerdictCount; ++v)
        if (word == verdictWord(static_cast<Verdict>(v)))
            return static_cast<Verdict>(v);
    return std::nullopt;
}

// The mask keeps the result at two digits: 2 gives "02" and 10 gives "0A".
QString exceptionCodeHex(int exceptionCode) {
    return QString::number(exceptionCode & 0xFF, 16).rightJustified(2, u'0').toUpper();
}

// Has the signature of Translate but ignores the context and the plural count; the source literal
// is read as UTF-8.
QString untranslated(const char*, const char* source, const char*, int) {
    return QString::fromUtf8(source);
}

// QT_TRANSLATE_NOOP only marks the words for the translation tools and yields the literal
// unchanged. The lookup happens once, in the call at the end, whose context must match the marked
// one; -1 means no plural form.
QString verdictName(Verdict v, Translate words) {
    const char* word = "";
    switch (v) {
    case Verdict::Ok:
        word = QT_TRANSLATE_NOOP("core::Verdict", "正常");
        break;
    case Verdict::Timeout:
        word = QT_TRANSLATE_NOOP("core::Verdict", "超时");
        break;
    case Verdict::Short:
        word = QT_TRANSLATE_NOOP("core::Verdict", "短帧");
        break;
    case Verdict::Crc:
        word = QT_TRANSLATE_NOOP("core::Verdict", "校验错");
        break;
    case Verdict::Address:
        word = QT_TRANSLATE_NOOP("core::Verdict", "地址不符");
        break;
    case Verdict::Function:
        word = QT_TRANSLATE_NOOP("core::Verdict", "功能码不符");
        break;
    case Verdict::Exception:
        word = QT_TRANSLATE_NOOP("core::Verdict", "异常");
        break;
    case Verdict::Gateway:
        word = QT_TRANSLATE_NOOP("core::Verdict", "网关：设备无应答");
        break;
    case Verdict::Long:
        word = QT_TRANSLATE_NOOP("core::Verdict", "超长");
        break;
    case Verdict::Unsolicited:
        word = QT_TRANSLATE_NOOP("core::Verdict", "未请求");
        break;
    case Verdict::NotSent:
        word = QT_TRANSLATE_NOOP("core::Verdict", "未发送");
        break;
    }
    return words("core::Verdict", word, nullptr, -1);
}

QString verdictText(Verdict v, int exceptionCode, Translate words) {
    const QString name = verdictName(v, words);
    return carriesExceptionCode(v) ? name + u' ' + exceptionCodeHex(exceptionCode) : name;
}

namespace {

// Whether the reply counts its data bytes in byte 2: every reply but the
// echo of a write (the parameter write's, and those of the standard writes).
bool counted(RequestKind kind, std::uint8_t function) {
    if (kind == RequestKind::ParameterWrite)
        return false;
    // Functions up to 4 are the standard reads, whose replies carry a byte count. The address
    // replies count too: their byte 2 is 1, which agrees with 6 - 5.
    return kind != RequestKind::Register || function <= 4;
}

} // namespace

Judgement judgeReply(RequestKind kind, QByteArrayView request, QByteArrayView reply, ReplyEnd end) {
    if (reply.isEmpty())
        return {Verdict::Timeout};

    // Reads byte 1 of the request, hence the precondition that it holds at least address and
    // function.
    const std::uint8_t function = byteAt(request, 1);
    // A function code with bit 7 set has no exception form of its own.
    const bool exception =
        (function & 0x80) == 0 && reply.size() >= 2 && byteAt(reply, 1) == (function | 0x80);
    // An exception is recognised before the length is chosen; otherwise its 5 bytes in answer to a
    // read of 3 registers, which expects 11, would be judged Short.
    const qsizetype known = exception ? kExceptionLength : replyLengthFor(kind, request);
    // A reply of unknown length is every byte that came.
    const qsizetype expected = known > 0 ? known : std::max(reply.size(), kExceptionLength);
    if (reply.size() < expected)
        return {Verdict::Short};

    // The Short check above guarantees that first(expected) stays within the reply. After a
    // silence only these bytes are summed, so a good reply with noise behind it passes here and is
    // judged Long further down, not Crc.
    if (!crcCloses(end == ReplyEnd::Delimited ? reply : reply.first(expected)))
        return {Verdict::Crc};

    // After an address change the normal reply is expected from byte 5 of the request, a refusal
    // from byte 0.
    const std::uint8_t sender = exception ? byteAt(request, 0) : replySenderFor(kind, request);
    if (byteAt(reply, 0) != sender)
        return {Verdict::Address};

    if (!exception && byteAt(reply, 1) != function)
        return {Verdict::Function};
    // Leaves before the count check, because byte 2 of an exception is its code and not a number
    // of data bytes.
    if (exception) {
        const int code = byteAt(reply, 2);
        const bool gateway = code == kGatewayPathUnavailable || code == kGatewayTargetFailed;
        return {gateway ? Verdict::Gateway : Verdict::Exception, code};
    }

    // A read of 3 registers expects 11 bytes and so a count of 6. A reply of 11 bytes with a good
    // checksum that counts only 4 is still Short. With an unknown length the check is skipped,
    // since expected then comes from the reply itself and proves nothing about its count.
    if (known > 0 && counted(kind, function)) {
        const int dataBytes = static_cast<int>(expected - kCountedOverhead);
        if (byteAt(reply, 2) < dataBytes)
            return {Verdict::Short};
        if (byteAt(reply, 2) > dataBytes)
            return {Verdict::Long};
    }

    // Cannot be true for a reply of unknown length, where expected is never below the reply's
    // size.
    if (reply.size() > expected)
        return {Verdict::Long};
    return {Verdict::Ok};
}

// No request exists to compare with, so the frame has to agree with itself: an upload of 11 bytes
// counts 6, and 6 + 5 = 11. The address is not judged. The size check first makes bytes 1 and 2
// readable.
Judgement judgeUnsolicited(QByteArrayView bytes) {
    // ADDR 03 2n DATA CRC: at least one register, at most 125.
    if (bytes.size() < kCountedOverhead + 2)
        return {Verdict::Unsolicited};
    if (byteAt(bytes, 1) != 3)
        return {Verdict::Unsolicited};
    const int dataBytes = byteAt(bytes, 2);
    if (dataBytes % 2 != 0 || dataBytes > kMaxReadDataBytes)
        return {Verdict::Unsolicited};
    // Also refuses a count of 0, which would need 5 bytes where at least 7 are present here.
    if (bytes.size() != dataBytes + kCountedOverhead)
        return {Verdict::Unsolicited};
    if (!crcCloses(bytes))
        return {Verdict::Unsolicited};
    return {Verdict::Ok};
}

} // namespace core
