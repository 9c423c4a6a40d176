// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputfile.h"

#include <cerrno>
#include <fcntl.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

namespace serial {

namespace {

#ifdef Q_OS_UNIX
// Looks only at the type bits of mode. No value means a regular file, so any value is ready to
// serve as the ground for a refusal; a socket, for one, ends at the last line.
std::optional<QString> kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return QCoreApplication::translate("serial", "文件夹");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("serial", "命名管道 (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QCoreApplication::translate("serial", "设备");
    return QCoreApplication::translate("serial", "特殊文件");
}
#endif

QString notRegularReason(const QString& path, const QString& kind) {
    return QCoreApplication::translate("serial", "%1不是普通文件，而是%2")
        .arg(QFileInfo(path).fileName(), kind);
}

// Where the bytes finally go: a link to a file is followed, so the link stays.
QString targetOf(const QString& path) {
    // exists() looks through the link, so a dangling link fails this test and keeps its own path
    // as the target.
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        return info.canonicalFilePath();
    return path;
}

// On failure errno still holds the cause, which finish() turns into its message.
bool syncToDisk(int fd) {
#ifdef Q_OS_WIN
    return ::_commit(fd) == 0;
#else
    int r;
    // A signal can interrupt the sync before it is done, which says nothing about the disk, so
    // only that case is tried again.
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0;
#endif
}

// Replaces a file already standing at to. A failure leaves its cause in GetLastError() on Windows
// and in errno elsewhere, so lastSystemError() must be called before any other system call.
bool renameOver(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    return ::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                         reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

QString lastSystemError() {
#ifdef Q_OS_WIN
    return qt_error_string(int(::GetLastError()));
#else
    return qt_error_string(errno);
#endif
}

} // namespace

std::optional<QString> notARegularFile(const QString& path) {
#ifdef Q_OS_UNIX
    // stat follows links: a link to a folder is reported as a folder, a link to a regular file
    // passes.
    struct stat st {};
    // A path that cannot be looked at is not refused here; the opening that follows meets the same
    // obstacle and reports the system's reason.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return kindOf(st.st_mode);
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return std::nullopt;
    return info.isDir() ? QCoreApplication::translate("serial", "文件夹")
                        : QCoreApplication::translate("serial", "特殊文件");
#endif
}

std::optional<QString> refusedOutput(const QString& path) {
    if (const auto kind = notARegularFile(path))
        return notRegularReason(path, *kind);
    return std::nullopt;
}

// Looks twice on Unix: refusedOutput() by path before opening, so that a wrong target is normally
// not even opened, then fstat on the descriptor. On failure no descriptor stays open.
bool openOutputFile(QFile& file, const QString& path, OutputMode mode, QString* error) {
    if (const auto refused = refusedOutput(path)) {
        *error = *refused;
        return false;
    }
    QIODevice::OpenMode qtMode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    qtMode |= mode == OutputMode::Append ? QIODevice::Append : QIODevice::Truncate;
#ifdef Q_OS_UNIX
    // Something else may stand at the path by now: opening without blocking
    // and looking at what was opened closes that gap. O_TRUNC leaves a FIFO
    // and a device as they are.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (mode == OutputMode::Append ? O_APPEND : O_TRUNC);
    // The mode 0666 matters only when the file is created, and the umask still takes its bits
    // away. A FIFO without a reader makes this call fail at once, because of O_NONBLOCK.
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    struct stat st {};
    // Asks about the descriptor, not the path, so a later swap at the path cannot change the
    // answer.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = notRegularReason(
            path, kindOf(st.st_mode).value_or(QCoreApplication::translate("serial", "特殊文件")));
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From a successful open on, file owns the descriptor and closes it; until then each failure
    // has to close it here.
    if (!file.open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(fd);
        return false;
    }
#else
    file.setFileName(path);
    if (!file.open(qtMode)) {
        *error = file.errorString();
        return false;
    }
#endif
    return true;
}

bool appendWhole(QFile& file, QByteArrayView bytes, QString* error) {
    // The length to cut back to. With 100 bytes in the file and 40 to add, if 25 are taken and the
    // next write fails, the file is resized from 125 to 100.
    const qint64 before = file.size();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        // Zero counts as a failure too, since going on without progress would loop forever.
        if (n <= 0) {
            *error = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QCoreApplication::translate("serial", "什么也没有写入");
            // No torn line stays behind; what was written before it is kept.
            if (done > 0)
                file.resize(before);
            return false;
        }
        done += n;
    }
    return true;
}

// The link is resolved once, here; a link changed later does not move the target of this object.
OutputFile::OutputFile(const QString& path) : m_path(path), m_target(targetOf(path)) {}

// An object dropped before commit() leaves no temporary file behind. After a commit there is
// nothing left to discard.
OutputFile::~OutputFile() {
    discard();
}

// Returns false so that a caller can record the reason, clean up and leave in one statement.
bool OutputFile::fail(const QString& reason) {
    m_error = reason;
    discard();
    return false;
}

// Can be called at any time and repeatedly, because each part is marked as gone once handled. The
// descriptor is closed first, as Windows does not remove a file that is still open this way.
void OutputFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
}

bool OutputFile::open() {
    // Opening again gives up an earlier temporary file that was not committed.
    discard();
    m_finished = false;
    m_error.clear();
    if (const auto refused = refusedOutput(m_path))
        return fail(*refused);
    const QFileInfo target(m_target);
    // For /data/out.txt the stem is /data/.out.txt. and a full name looks like
    // /data/.out.txt.k3f9~, hidden on Unix by its leading dot.
    const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.';
    // A name of its own beside the target, so the rename stays on one file
    // system; O_EXCL never takes over a file someone else made.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            stem + QString::number(QRandomGenerator::global()->generate(), 36) + u'~';
#ifdef Q_OS_WIN
        const int fd = ::_wopen(reinterpret_cast<const wchar_t*>(name.utf16()),
                                _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                _S_IREAD | _S_IWRITE);
#else
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
#endif
        if (fd >= 0) {
            m_fd = fd;
            m_temporary = name;
            // The new file keeps the old one's permissions.
            if (target.exists())
                QFile::setPermissions(name, QFile::permissions(m_target));
            return true;
        }
        // Only a name already taken is worth another random name; a missing folder or a full disk
        // would fail the same way each time.
        if (errno != EEXIST)
            return fail(qt_error_string(errno));
    }
    return fail(qt_error_string(EEXIST));
}

bool OutputFile::write(QByteArrayView bytes) {
    // Before open(), after finish() and after a failure there is no descriptor; m_error is left
    // alone, so the first reason survives.
    if (m_fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The system may take fewer bytes than offered, so each round goes on from done.
        const auto n = ::write(m_fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? qt_error_string(errno)
                              : QCoreApplication::translate("serial", "什么也没有写入"));
        done += n;
    }
    return true;
}

// The order is sync, then close, then mark as finished: an error that shows up only at the close
// still stops the rename.
bool OutputFile::finish() {
    if (m_finished)
        return true;
    if (m_fd < 0)
        return false;
    if (!syncToDisk(m_fd))
        return fail(qt_error_string(errno));
    const int fd = m_fd;
    // Forgotten before the close, so that discard(), reached through fail(), does not close the
    // same number a second time.
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(qt_error_string(errno));
    m_finished = true;
    return true;
}

bool OutputFile::commit() {
    if (!m_finished && !finish())
        return false;
    // Empty after a commit that succeeded, so a second commit() returns false and renames nothing.
    if (m_temporary.isEmpty())
        return false;
    if (!renameOver(m_temporary, m_target))
        return fail(lastSystemError());
    // The temporary name no longer exists after the rename; clearing it keeps the destructor from
    // trying to remove it.
    m_temporary.clear();
    return true;
}

// The steps stop at the first failure, whose reason is read before file goes out of scope.
bool writeWholeFile(const QString& path, QByteArrayView bytes, QString* error) {
    OutputFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    *error = file.errorString();
    return false;
}

// Really creates the temporary file, which tests the folder itself; the destructor of probe
// removes it again and the path is not touched.
bool checkWritableOutput(const QString& path, QString* error) {
    OutputFile probe(path);
    if (probe.open())
        return true;
    *error = probe.errorString();
    return false;
}

} // namespace serial
