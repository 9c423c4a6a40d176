// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/busstations.h"

#include <QObject>
#include <QStringList>

class QSettings;

namespace commands {
class BusPoller;
}

namespace ui {

class Desk;

// The bus view's station list: read from sensortool.ini, kept there whole at
// every change and polled from the poller's next round on. The bus view edits
// it; the bus scan adds the stations it found.
class BusStationList : public QObject {
    Q_OBJECT
public:
    BusStationList(commands::BusPoller& poller, Desk& desk);

    // Reads the list from the preferences; what it leaves out is refused().
    void load(QSettings& preferences);
    // Keeps the list in the preferences whole, then polls it. False, after a
    // message box with the reason, when the preferences cannot be written;
    // the list then stays as it was. Each name is kept as
    // commands::stationName() bounds it.
    bool set(QList<commands::BusStation> stations);
    const QList<commands::BusStation>& stations() const;
    // The entries of the preferences' list that load() left out.
    const QStringList& refused() const { return m_refused; }

signals:
    void changed();

private:
    commands::BusPoller& m_poller;
    Desk& m_desk;
    QStringList m_refused;
};

} // namespace ui
