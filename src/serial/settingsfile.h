#pragma once

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace serial {

inline constexpr const char* kSettingsFileName = "comm.set";

struct StoredSettings {
    std::int16_t port = 0;
    std::int16_t rate = 0;
};

// The settings file is one ASCII line: port, comma, rate, CR LF. Reading takes
// the first two values: values are separated by a comma or a line end, blanks
// around a value are skipped, an empty value reads as 0, and whatever follows
// the second value is ignored. A value must be a whole decimal number from
// -32768 to 32767 (an optional sign, digits); anything else, or a file that
// ends before the second value, is a read failure.
std::optional<StoredSettings> parseSettingsFile(QByteArrayView content);
QByteArray formatSettingsFile(std::int16_t port, std::int16_t rate);

// Only the start of the file is read: a valid line is far shorter than this.
inline constexpr qint64 kSettingsReadLimit = 64 * 1024;

// The first `limit` bytes of a regular file or a link to one; anything else at
// the path (a folder, a FIFO, a device) fails at once without blocking.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit);
// Reads comm.set with readRegularFile().
std::optional<StoredSettings> readSettingsFile(const QString& path);
// Writes whole or not at all (serial::OutputFile), so the file is never left
// torn or empty, even on a full disk. Where the path holds something other than a regular file
// or a link to one, nothing is written or replaced. On failure *error holds
// the reason.
bool writeSettingsFile(const QString& path, std::int16_t port, std::int16_t rate, QString* error);

} // namespace serial
