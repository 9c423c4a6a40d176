// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineurl.h"

#include "transports.h"

#include <QUrl>

namespace serial {

namespace {

constexpr QLatin1StringView kRtuScheme{"rtu+tcp"};
constexpr QLatin1StringView kRtuPrefix{"rtu+tcp://"};
constexpr QLatin1StringView kMbapPrefix{"tcp://"};

} // namespace

bool looksLikeLineUrl(const QString& text) {
    return namesTransportUrl(text);
}

std::optional<LineUrl> parseLineUrl(const QString& text) {
    if (!text.startsWith(kRtuPrefix, Qt::CaseInsensitive) &&
        !text.startsWith(kMbapPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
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
