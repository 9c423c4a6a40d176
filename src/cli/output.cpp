// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include "core/channels.h"
#include "core/modbus.h"
#include "language.h"
#include "platform/interrupts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QJsonDocument>
#include <utility>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <unistd.h>
#endif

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

#ifdef Q_OS_UNIX
// How often a write that waits for room looks whether Ctrl-C came (when the
// signal went to another thread, the wait is not cut short by it).
constexpr int kSignalLookMs = 100;

enum class Written { Whole, Failed, Dropped };

// The line and its newline on standard output, waiting for room only until
// Ctrl-C or SIGTERM: a reader that stops reading (a full pipe) must not hold
// the end of the run. errno is set when it failed.
Written writeStdout(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        pollfd room{STDOUT_FILENO, POLLOUT, 0};
        const int ready = ::poll(&room, 1, kSignalLookMs);
        if (ready < 0 && errno != EINTR)
            return Written::Failed;
        if (ready <= 0) {
            if (platform::Interrupts::signalled())
                return Written::Dropped;
            continue;
        }
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done,
                                  static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            errno = n < 0 ? errno : EIO;
            return Written::Failed;
        }
        done += n;
    }
    return Written::Whole;
}
#endif

bool writeOut(const QString& line) {
    if (g_stdoutError != 0)
        return false;
#ifdef Q_OS_UNIX
    switch (writeStdout(line)) {
    case Written::Whole:
        return true;
    case Written::Dropped:
        g_stdoutError = EAGAIN;
        complain(Texts::tr("interrupted while standard output was not read: the rest of the "
                           "output is dropped"));
        return false;
    case Written::Failed:
        break;
    }
#else
    errno = 0;
    if (write(stdout, line))
        return true;
#endif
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

QString errorReadingText(std::size_t channel) {
    return Texts::tr("%1 error reading").arg(QLatin1String(core::kChannels[channel].key));
}

void appendValues(QString& text, const core::Reading& r) {
    bool first = true;
    for (std::size_t k = 0; k < r.values.size(); ++k) {
        const bool error = r.errorReadings.test(k);
        if (r.values[k].isEmpty() && !error)
            continue;
        if (!std::exchange(first, false))
            text += u"  ";
        if (error)
            text += errorReadingText(k);
        else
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
