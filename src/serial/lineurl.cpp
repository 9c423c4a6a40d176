// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineurl.h"

#include <QUrl>

namespace serial {

namespace {

// Splits the URL of a line over TCP into framing, host and port, after a prefix test that keeps
// other text away from QUrl.
constexpr QLatin1StringView kRtuScheme{"rtu+tcp"};

} // namespace

bool looksLikeLineUrl(const QString& text) {
    return text.startsWith(kRtuOverTcpPrefix, Qt::CaseInsensitive) ||
           text.startsWith(kModbusTcpPrefix, Qt::CaseInsensitive);
}

std::optional<LineUrl> parseLineUrl(const QString& text) {
    if (!looksLikeLineUrl(text))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // port() is -1 when the URL names none, so the lower bound rejects that too; a lone "/" as
    // path passes.
    if (!url.isValid() || url.host().isEmpty() || url.port() < 1 || url.port() > 65535 ||
        !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != u"/") ||
        url.hasQuery() || url.hasFragment())
        return std::nullopt;
    LineUrl line;
    line.framing = url.scheme() == kRtuScheme ? LineUrl::Framing::Rtu : LineUrl::Framing::Mbap;
    line.host = url.host();
    line.port = static_cast<quint16>(url.port());
    return line;
}

} // namespace serial
