#include "settingsfile.h"

#include <QFile>
#include <QSaveFile>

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

std::optional<StoredSettings> readSettingsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseSettingsFile(file.read(kSettingsReadLimit));
}

bool writeSettingsFile(const QString& path, std::int16_t port, std::int16_t rate, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray line = formatSettingsFile(port, rate);
    if (file.write(line) != line.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace serial
