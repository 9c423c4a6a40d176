// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <QObject>
#include <QString>

class QByteArray;
class QSettings;
class QWidget;

namespace commands {
class MessageBoxes;
class Session;
} // namespace commands
namespace core {
struct JournalEntry;
}

namespace ui {

// What the tool's windows ask of the user and of the settings folder: a
// warning box or a question with the tool's title, a file name to save under, a file
// written whole, and sensortool.ini read or changed whole. One for the main
// window, handed to every window that needs one of these.
class Desk : public QObject {
    Q_OBJECT
public:
    // `window` parents the file dialog; `settingsDir` holds sensortool.ini.
    Desk(commands::MessageBoxes& messages, QString settingsDir, QWidget& window);

    const QString& settingsDir() const { return m_settingsDir; }

    // Asks for a file name to save under: (caption, suggested path, filter).
    // A file dialog; tests answer it themselves.
    std::function<QString(const QString&, const QString&, const QString&)> askSaveFileName;

    // A warning box with the tool's title.
    void tell(const QString& text);
    // The same, shown from the event loop, so that a failure found while a
    // reply is handled never nests a modal box there.
    void tellLater(const QString& text);

    // A question with Yes and No and the tool's title: true for Yes.
    bool ask(const QString& text);

    // "NAME-yyyyMMdd-HHmmss.EXT": a file name that names when it was made.
    static QString stampedName(const QString& name, const QString& extension);
    // Asks where to save `bytes` (suggesting `name` in the documents folder)
    // and writes the file whole, or not at all; a warning box names the
    // reason when it cannot. False when nothing was saved.
    bool saveAs(const QString& caption, const QString& name, const QString& filter,
                const QByteArray& bytes);

    // Appends an entry to the settings folder's commissioning journal; one
    // that cannot be written is told (later) with the reason.
    void journal(const core::JournalEntry& entry);

    // sensortool.ini as it is now.
    std::unique_ptr<QSettings> preferences() const;
    // Changes sensortool.ini whole or not at all (ui::savePreferences);
    // a failure is told with the reason.
    bool savePreferences(const std::function<void(QSettings&)>& change);

private:
    commands::MessageBoxes& m_messages;
    const QString m_settingsDir;
};

// The window's name in the commissioning journal.
inline constexpr char16_t kWindowProgram[] = u"sensortool";

// The port as the port list names it ("COM1"): the window's name of its bus.
QString sessionPortName(const commands::Session& session);

} // namespace ui
