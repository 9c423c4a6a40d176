// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QByteArrayView>
#include <QString>

class QFile;

namespace serial {

// Every file the tool writes is a regular file or a new one. A FIFO would
// block the opening until a reader came, and replacing a device node or a
// FIFO with a regular file destroys it: such outputs are refused.

// What stands at an existing path, following links, when it is not a regular
// file ("a folder", "a FIFO", "a device"); empty for a regular file and for a
// path where nothing exists.
std::optional<QString> notARegularFile(const QString& path);
// The reason an output cannot be the path, when it holds something other than
// a regular file; empty otherwise.
std::optional<QString> refusedOutput(const QString& path);

// How an output that is written line by line is opened.
enum class OutputMode { Truncate, Append };

// Opens a file for line-by-line writing, unbuffered: every write() is one
// write(2). Never blocks: whatever stands at the path that is not a regular
// file is refused, even when it is swapped in after the first look. False
// with the reason otherwise.
bool openOutputFile(QFile& file, const QString& path, OutputMode mode, QString* error);

// Writes bytes at the end of an output opened by openOutputFile, whole or not
// at all: when the system takes only part of them (the disk is full), the file
// is cut back to its length before, and *error holds the reason.
bool appendWhole(QFile& file, QByteArrayView bytes, QString* error);

// A file replaced whole or not at all. The bytes go to a temporary file in
// the same folder; each write is checked, the data is synced to the disk and
// the temporary file closed (both checked) before it is renamed over the
// path. On any failure the temporary file is removed and whatever stood at
// the path stays exactly as it was. A link to a regular file is followed:
// the file it points at is replaced.
class OutputFile {
public:
    explicit OutputFile(const QString& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file; refuses a path that holds anything but a
    // regular file.
    bool open();
    bool write(QByteArrayView bytes);
    // Syncs and closes the temporary file; the path is not touched yet, and
    // temporaryPath() holds everything written.
    bool finish();
    // finish() if not done yet, then renames the temporary file over the path.
    bool commit();

    QString temporaryPath() const { return m_temporary; }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& reason);
    void discard();

    QString m_path;   // as given
    QString m_target; // where the bytes go: a link's file
    QString m_temporary;
    QString m_error;
    int m_fd = -1;
    bool m_finished = false;
};

// One whole-file write: open, write, commit. False with the reason otherwise.
bool writeWholeFile(const QString& path, QByteArrayView bytes, QString* error);

// Whether an OutputFile could be made for the path now: nothing but a regular
// file stands there and the folder takes a new file. False with the reason.
bool checkWritableOutput(const QString& path, QString* error);

} // namespace serial
