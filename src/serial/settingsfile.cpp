#include "settingsfile.h"

#include "outputfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace serial {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isSeparator(char c) {
    return c == ',' || c == '\r' || c == '\n';
}

std::optional<std::int16_t> wholeNumber(QByteArrayView text) {
    if (text.isEmpty())
        return 0;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 32768)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// Reads one value starting at *pos; leaves *pos on its separator (or the end).
std::optional<std::int16_t> readValue(QByteArrayView content, qsizetype* pos) {
    qsizetype i = *pos;
    while (i < content.size() && isBlank(content[i]))
        ++i;
    const qsizetype begin = i;
    while (i < content.size() && !isSeparator(content[i]))
        ++i;
    qsizetype end = i;
    while (end > begin && isBlank(content[end - 1]))
        --end;
    *pos = i;
    return wholeNumber(content.sliced(begin, end - begin));
}

#ifdef Q_OS_UNIX
// The first `limit` bytes of an open file, when it is a regular one.
std::optional<QByteArray> startOfRegularFile(int fd, qint64 limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QByteArray content(limit, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < content.size()) {
        const ssize_t n =
            ::read(fd, content.data() + got, static_cast<size_t>(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    content.truncate(got);
    return content;
}
#endif

} // namespace

std::optional<StoredSettings> parseSettingsFile(QByteArrayView content) {
    qsizetype pos = 0;
    const auto port = readValue(content, &pos);
    if (!port || pos >= content.size())
        return std::nullopt;
    // Skip the separator; CR LF counts as one line end.
    if (content[pos] == '\r' && pos + 1 < content.size() && content[pos + 1] == '\n')
        ++pos;
    ++pos;
    if (pos >= content.size())
        return std::nullopt;
    const auto rate = readValue(content, &pos);
    if (!rate)
        return std::nullopt;
    return StoredSettings{*port, *rate};
}

QByteArray formatSettingsFile(std::int16_t port, std::int16_t rate) {
    return QByteArray::number(port) + ',' + QByteArray::number(rate) + "\r\n";
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit) {
    // Only a regular file, or a link to one, is read. A FIFO would block the
    // opening until some writer came, a device may block or never end, and a
    // folder has no lines: each is a file that cannot be read.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
#ifdef Q_OS_UNIX
    // The path may be swapped for something else after that look: open
    // without blocking and check what was really opened.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto content = startOfRegularFile(fd, limit);
    ::close(fd);
    return content;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(limit);
#endif
}

std::optional<StoredSettings> readSettingsFile(const QString& path) {
    const std::optional<QByteArray> content = readRegularFile(path, kSettingsReadLimit);
    if (!content)
        return std::nullopt;
    return parseSettingsFile(*content);
}

bool writeSettingsFile(const QString& path, std::int16_t port, std::int16_t rate, QString* error) {
    // The save writes only a regular file: whatever else stands at the path
    // (a folder, a FIFO, a device, or a link to one) stays as it is.
    return writeWholeFile(path, formatSettingsFile(port, rate), error);
}

} // namespace serial
