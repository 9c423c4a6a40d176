// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace mqtt {

namespace {

// Checks what the user typed before a connection is tried, and words the connection state for
// display. Each check stops at the first problem and returns a translated sentence for it:
// parseBrokerUrl() through its reason pointer, the other two as their result, where an empty
// string means usable. The order of the tests therefore decides which message the user sees.
std::optional<BrokerAddress> fail(QString* reason, const QString& why) {
    if (reason)
        *reason = why;
    return std::nullopt;
}

} // namespace

std::optional<BrokerAddress> parseBrokerUrl(const QString& text, QString* reason) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fail(reason, QCoreApplication::translate("mqtt", "MQTT 代理地址为空"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return fail(
            reason,
            QCoreApplication::translate("mqtt", "MQTT 代理地址无效：%1").arg(url.errorString()));
    const QString scheme = url.scheme().toLower();
    if (scheme != u"mqtt" && scheme != u"mqtts")
        return fail(reason, QCoreApplication::translate(
                                "mqtt", "MQTT 代理地址须以 mqtt:// 或 mqtts:// 开头"));
    // "mqtt:broker" parses as scheme and path without a host; caught here, it is reported for its
    // missing "://" and not for a missing host name.
    if (!trimmed.contains(QStringLiteral("://")))
        return fail(reason, QCoreApplication::translate(
                                "mqtt", "MQTT 代理地址须以 mqtt:// 或 mqtts:// 开头"));
    if (url.host().isEmpty())
        return fail(reason, QCoreApplication::translate("mqtt", "MQTT 代理地址缺少主机名"));
    if (!url.userInfo().isEmpty())
        return fail(reason,
                    QCoreApplication::translate(
                        "mqtt", "MQTT 代理地址中不能含用户名或密码，请在用户名、密码设置中填写"));
    if (!(url.path().isEmpty() || url.path() == u"/") || url.hasQuery() || url.hasFragment())
        return fail(reason, QCoreApplication::translate("mqtt", "MQTT 代理地址只能含主机名和端口"));
    const bool tls = scheme == u"mqtts";
    const int port = url.port(tls ? 8883 : 1883);
    if (port <= 0)
        return fail(reason,
                    QCoreApplication::translate("mqtt", "MQTT 代理端口须在 1 到 65535 之间"));
    return BrokerAddress{url.host(), port, tls};
}

QString prefixProblem(const QString& prefix) {
    if (prefix.isEmpty())
        return QCoreApplication::translate("mqtt", "MQTT 主题前缀为空");
    // $SYS/... and the like: brokers refuse every publish there.
    if (prefix.startsWith(u'$'))
        return QCoreApplication::translate("mqtt", "MQTT 主题前缀不能以 $ 开头（代理保留的主题）");
    if (prefix.contains(u'+') || prefix.contains(u'#'))
        return QCoreApplication::translate("mqtt", "MQTT 主题前缀不能含 + 或 #");
    if (prefix.startsWith(u'/') || prefix.endsWith(u'/') || prefix.contains(QStringLiteral("//")))
        return QCoreApplication::translate("mqtt",
                                           "MQTT 主题前缀不能以 / 开头或结尾，也不能含空的层级");
    // MQTT strings may not hold U+0000. The limit counts UTF-8 bytes, so 400 Chinese characters of
    // three bytes each make 1200 and are too long.
    if (prefix.contains(QChar(0)) || prefix.toUtf8().size() > 1024)
        return QCoreApplication::translate("mqtt", "MQTT 主题前缀无效");
    return {};
}

QString caFileProblem(const QString& caFile) {
    if (caFile.isEmpty())
        return {};
    const QFileInfo info(caFile);
    if (info.isDir())
        return QCoreApplication::translate("mqtt", "MQTT CA 文件是一个文件夹：%1").arg(caFile);
    // Also true of a file that does not exist, so a missing file gets this message too.
    if (!info.isReadable())
        return QCoreApplication::translate("mqtt", "MQTT CA 文件无法读取：%1").arg(caFile);
    return {};
}

QString stateText(State state, int queued) {
    switch (state) {
    case State::Off:
        return QCoreApplication::translate("mqtt", "MQTT 未启用");
    case State::Connecting:
        return queued > 0 ? QCoreApplication::translate("mqtt", "MQTT 连接中 (排队 %1)").arg(queued)
                          : QCoreApplication::translate("mqtt", "MQTT 连接中");
    case State::Connected:
        return queued > 0 ? QCoreApplication::translate("mqtt", "MQTT 已连接 (排队 %1)").arg(queued)
                          : QCoreApplication::translate("mqtt", "MQTT 已连接");
    case State::Waiting:
        // Unlike the two states above, the count is shown even when it is 0.
        return QCoreApplication::translate("mqtt", "MQTT 重连中 (排队 %1)").arg(queued);
    case State::Refused:
        return QCoreApplication::translate("mqtt", "MQTT 登录被拒绝");
    }
    return {};
}

QString statusText(State state, int queued, const QString& reason) {
    const QString text = stateText(state, queued);
    // A refused login is told in a message of its own.
    if (reason.isEmpty() || state == State::Off || state == State::Refused)
        return text;
    // Both values go in with one arg() call, so a "%1" inside the reason stays as it is; chained
    // calls would replace it.
    return QCoreApplication::translate("mqtt", "%1：%2", "state: reason").arg(text, reason);
}

} // namespace mqtt
