// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns Ctrl-C (SIGINT) and SIGTERM into a signal on the event loop: the
// handler only writes a byte to a pipe, the loop reads it and emits
// interrupted(), so a command can stop cleanly and print its summary, and
// the window can close as if its close button were pressed (the line
// closed, its lock file gone, the files written to closed). One at a time.
class Interrupts : public QObject {
    Q_OBJECT
public:
    explicit Interrupts(QObject* parent = nullptr);
    ~Interrupts() override;

    // Whether Ctrl-C or SIGTERM has come, told at once: for code that waits
    // outside the event loop (a write to a pipe nobody reads) and must not
    // wait on.
    static bool signalled();

signals:
    void interrupted();

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace platform
