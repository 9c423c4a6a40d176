// SPDX-License-Identifier: GPL-3.0-or-later
#include "desk.h"

#include "branding.h"
#include "commands/journalfile.h"
#include "commands/messages.h"
#include "commands/session.h"
#include "preferences.h"
#include "serial/outputfile.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace ui {

// Gives the tool's windows one place for message boxes, the save dialog and the files of the
// settings folder. Writes report failure through an error string, which ends in a warning box:
// saveAs and savePreferences show it at once and return false, while journal queues it and returns
// nothing, so its caller does not learn of the failure.
void Desk::journal(const core::JournalEntry& entry) {
    QString error;
    if (!commands::appendJournal(m_settingsDir, entry, &error))
        tellLater(tr("调试日志 %1 未写入（%2）").arg(commands::journalPath(m_settingsDir), error));
}

// Port number 3 gives "COM3".
QString sessionPortName(const commands::Session& session) {
    return QStringLiteral("COM%1").arg(session.MSComm1.commPort());
}

// The message boxes and the window are kept by reference, so both must outlive the use of this
// object.
Desk::Desk(commands::MessageBoxes& messages, QString settingsDir, QWidget& window)
    : m_messages(messages), m_settingsDir(std::move(settingsDir)) {
    askSaveFileName = [&window](const QString& caption, const QString& suggested,
                                const QString& filter) {
        return QFileDialog::getSaveFileName(&window, caption, suggested, filter);
    };
}

void Desk::tell(const QString& text) {
    m_messages.show(text, QString::fromUtf8(branding::kAppTitle), commands::MessageIcon::Warning);
}

void Desk::tellLater(const QString& text) {
    // The text is captured by value because the caller's string may be gone when the event loop
    // runs this. With this object as context, the call is dropped if the object is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this, text] { tell(text); }, Qt::QueuedConnection);
}

// Any answer other than Yes counts as a refusal.
bool Desk::ask(const QString& text) {
    return m_messages.ask(text, QString::fromUtf8(branding::kAppTitle)) == commands::Answer::Yes;
}

// The three parts are filled in by one arg() call, so a "%2" inside the name is left as it is.
QString Desk::stampedName(const QString& name, const QString& extension) {
    return QStringLiteral("%1-%2.%3")
        .arg(name, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
             extension);
}

bool Desk::saveAs(const QString& caption, const QString& name, const QString& filter,
                  const QByteArray& bytes) {
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
    const QString path = askSaveFileName(caption, suggested, filter);
    // An empty path means the dialog was cancelled: nothing is written and no warning appears.
    if (path.isEmpty())
        return false;
    QString error;
    if (serial::writeWholeFile(path, bytes, &error))
        return true;
    tell(tr("无法保存 %1（%2）").arg(path, error));
    return false;
}

std::unique_ptr<QSettings> Desk::preferences() const {
    return openPreferences(m_settingsDir);
}

bool Desk::savePreferences(const std::function<void(QSettings&)>& change) {
    QString error;
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function that does the writing.
    if (ui::savePreferences(m_settingsDir, change, &error))
        return true;
    tell(tr("无法保存设置 %1（%2）").arg(preferencesFilePath(m_settingsDir), error));
    return false;
}

} // namespace ui
