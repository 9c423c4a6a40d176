// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace commands {

class Monitor;
class Session;

// What one item of the window's strip says.
enum class StripItem {
    Counters,  // the exchange counters, ExchangeStats::stripSummary()
    Verdict,   // the last exchange's verdict in words
    Port,      // the port's state and why
    Recording, // the recording's file and rows; empty when none runs
    Mqtt,      // the MQTT broker's state; empty while publishing is off
    Address,   // whether the last address change took; empty before one
};
inline constexpr int kStripItemCount = 6;

// How an item is shown: plainly, as good news, or as a fault (red).
enum class StripTone { Normal, Good, Fault };

// The texts of the strip below the window, from the session and its monitor.
// Changes are published at most every kPublishMs, and only the items whose
// text or tone changed, so fast polling costs the strip a few label updates a
// second. A change after a quiet kPublishMs is published at once, in the
// handler that made it; changes closer together are gathered. While polling
// every kHoldForQueryMs or faster, a batch waits for the next query and is
// published with it, so the window paints the strip in the repaint the query
// makes anyway (the verdict of an exchange, which closes after the reply's
// quiet gap, would otherwise cost a repaint of its own at every poll).
class StripStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int kPublishMs = 100;
    static constexpr int kHoldForQueryMs = 1000;
    // The line's return stays on the strip at least this long before the
    // first answer after it clears it to the plain open state.
    static constexpr int kBackShownMs = 2000;

    StripStatus(Session& session, Monitor& monitor, QObject* parent = nullptr);

    // Sets an item that no signal here feeds (the recording, say); published
    // with the next batch. `compact` is what the strip shows of it when
    // shorter than its text (empty: the text itself).
    void set(StripItem item, const QString& text, StripTone tone = StripTone::Normal,
             const QString& compact = {});

    // What was published last.
    QString text(StripItem item) const { return m_shown[index(item)].text; }
    StripTone tone(StripItem item) const { return m_shown[index(item)].tone; }
    QString compact(StripItem item) const { return m_shown[index(item)].compact; }

    // Publishes the gathered changes now.
    void publish();

signals:
    void changed(commands::StripItem item, const QString& text, commands::StripTone tone,
                 const QString& compact);

private:
    struct Entry {
        QString text;
        StripTone tone = StripTone::Normal;
        QString compact;
        bool operator==(const Entry&) const = default;
    };
    static std::size_t index(StripItem item) { return static_cast<std::size_t>(item); }
    void schedule();
    // The timer ran out: publishes now or holds the batch for the next query.
    void due();
    void portState(const QString& state, const QString& reason, StripTone tone);
    void lineLost(const QString& reason);

    Session& m_session;
    Monitor& m_monitor;
    bool m_portOpen = false;
    bool m_back = false; // the line came back after a loss and has not answered yet
    QElapsedTimer m_backSince;
    bool m_countersDirty = true;
    bool m_held = false; // a due batch waits for the next query
    std::array<Entry, kStripItemCount> m_pending;
    std::array<Entry, kStripItemCount> m_shown;
    QTimer m_timer;
    QElapsedTimer m_sincePublish;
};

} // namespace commands
