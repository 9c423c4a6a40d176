// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lineurl.h"
#include "tcpfactory.h"
#include "transport.h"

#include <cstdint>
#include <optional>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

namespace serial {

// The line over a TCP connection.
//
// With MBAP framing each RTU request goes out as an MBAP frame (transaction
// id one above the last, protocol 0, the unit id the station address, the
// PDU without the CRC) and each MBAP reply comes back as its RTU frame with
// the CRC, so the layers above see RTU frames on either framing. A reply
// whose transaction id is not the outstanding request's is dropped (a late
// reply to a request that timed out); a header with a protocol other than 0
// or an impossible length leaves nothing of the stream to trust, and what is
// buffered is dropped.
//
// A converter passes a serial line's bytes, and no bus carries more than
// kMostBytesPerSecond: bytes are taken from the connection no faster (with
// a burst of as many), and a peer that sends faster, a flood, waits in TCP
// rather than filling the program.
//
// On either framing, what the connection still holds when a request goes
// out (bytes behind a reply's MBAP length, a reply that came after its
// exchange) is dropped first, so that it never spoils the next reply or is
// taken for it. Each drop is counted and told by dropped().
class TcpTransport : public Transport {
    Q_OBJECT
public:
    // Over 14 times a line of 115200 baud.
    static constexpr qsizetype kMostBytesPerSecond = 16 * 1024;

    explicit TcpTransport(LineUrl url, QObject* parent = nullptr);
    ~TcpTransport() override;

    bool open(int waitMs) override;
    void close() override;
    bool isOpen() const override;
    bool isOpening() const override;
    bool write(const QByteArray& rtu) override;
    // None: the bytes travel in packets, the round trip is the socket's.
    core::CharacterTime characterTimeUs() const override { return std::nullopt; }
    core::ReplyEnd replyEnd() const override {
        return m_url.framing == LineUrl::Framing::Mbap ? core::ReplyEnd::Delimited
                                                       : core::ReplyEnd::Silence;
    }
    // The comm control opens the connection again for the next frame.
    bool reconnects() const override { return true; }
    QString name() const override;
    QString errorString() const override { return m_error; }

    const LineUrl& url() const { return m_url; }
    // MBAP replies dropped for a transaction id other than the outstanding one.
    int mismatchedReplies() const { return m_mismatched; }
    // Times the MBAP stream was dropped for a bad protocol id or length.
    int corruptStreams() const { return m_corrupt; }
    // Requests before which the connection still held bytes, dropped.
    int leftovers() const { return m_leftovers; }

private:
    void onReadyRead();
    // The bytes that may be taken now, kMostBytesPerSecond a second.
    qsizetype allowance();
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void fail(const QString& reason);
    void takeMbapFrames(qint64 atUs);
    void drop(QByteArrayView bytes, core::Dropped reason, qint64 atUs);
    void dropLeftover();

    LineUrl m_url;
    QTcpSocket m_socket;
    QString m_error;
    QByteArray m_mbap; // MBAP bytes not yet a whole frame
    std::uint16_t m_transaction = 0;
    std::optional<std::uint16_t> m_outstanding;
    int m_mismatched = 0;
    int m_corrupt = 0;
    int m_leftovers = 0;
    bool m_closing = false;
    double m_allowance = kMostBytesPerSecond;
    QElapsedTimer m_paced; // since the allowance was last worked out
    QTimer m_paceTimer;    // takes the rest once the allowance is back
};

// The factory of the programs that link the transport (the command line, the
// tests): every call makes one, as the module's exported function does.
TcpTransportFactory tcpLinked();

} // namespace serial

// The one place a TcpTransport is made: exported by the module sensortool-tcp
// (named by serial::kTcpModuleFactory), called directly by tcpLinked().
extern "C" Q_DECL_EXPORT serial::Transport* sensortool_tcp_transport(const serial::LineUrl* url);
