// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace commands {

class Session;

// Borrows the session's line for exchanges of the tool's own (the bus scan,
// the read that verifies an address change) without the window noticing:
// polling pauses, the receive event is disarmed so the receive handler sees
// none of the borrowed traffic, and when the lease ends whatever arrived is
// dropped, the threshold is armed as it was and polling goes on. The
// window's fields, counters and tool state are never touched.
class LineLease {
public:
    explicit LineLease(Session& session);
    ~LineLease();
    LineLease(const LineLease&) = delete;
    LineLease& operator=(const LineLease&) = delete;

    // True when polling was running and paused for the lease.
    bool pausedPolling() const { return m_polling; }

private:
    Session& m_session;
    int m_threshold;
    bool m_polling;
};

} // namespace commands
