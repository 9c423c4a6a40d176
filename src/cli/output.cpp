// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include "core/channels.h"
#include "core/modbus.h"
#include "language.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QJsonDocument>
#include <utility>

namespace cli {

namespace {

// "VALUE UNIT", appended to `text`.
void appendChannel(QString& text, std::size_t channel, const QString& value) {
    text += value;
    text += u' ';
    text += core::kChannels[channel].unit;
}

// Why standard output failed (an errno), 0 while it has not.
int g_stdoutError = 0;

// The line and its newline, flushed; false with errno set when the stream
// did not take it all.
bool write(std::FILE* f, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    const auto size = static_cast<std::size_t>(bytes.size());
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, size, f) == size;
    return std::fflush(f) == 0 && written;
}

bool writeOut(const QString& line) {
    if (g_stdoutError != 0)
        return false;
    if (write(stdout, line))
        return true;
    g_stdoutError = errno != 0 ? errno : EIO;
    complain(Texts::tr("cannot write standard output: %1")
                 .arg(QString::fromLocal8Bit(std::strerror(g_stdoutError))));
    return false;
}

} // namespace

bool Output::text(const QString& line) {
    return writeOut(line);
}

bool Output::object(const QJsonObject& o) {
    return writeOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

bool Output::failed() {
    return g_stdoutError != 0;
}

void say(const QString& line) {
    // Standard error that cannot be written has nowhere left to say so.
    write(stderr, line);
}

void complain(const QString& reason) {
    say(QStringLiteral("sensortool-cli: %1").arg(reason));
}

QString channelText(std::size_t channel, const QString& value) {
    QString text;
    appendChannel(text, channel, value);
    return text;
}

void appendValues(QString& text, const core::Reading& r) {
    bool first = true;
    for (std::size_t k = 0; k < r.values.size(); ++k) {
        if (r.values[k].isEmpty())
            continue;
        if (!std::exchange(first, false))
            text += u"  ";
        appendChannel(text, k, r.values[k]);
    }
}

QString valuesText(const core::Reading& r) {
    QString text;
    text.reserve(64);
    appendValues(text, r);
    return text;
}

QString verdictNamed(const core::Judgement& j) {
    if (j.verdict != core::Verdict::Exception)
        return core::verdictWord(j.verdict);
    return core::verdictWord(j.verdict) + u' ' + core::exceptionText(j.exceptionCode);
}

QString hexText(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

} // namespace cli
