// SPDX-License-Identifier: GPL-3.0-or-later
#include "linelease.h"

#include "session.h"

namespace commands {

LineLease::LineLease(Session& session)
    : m_session(session), m_threshold(session.MSComm1.rThreshold()),
      m_polling(session.Timer2.isActive()) {
    m_session.Timer2.stop();
    m_session.MSComm1.setRThreshold(0);
}

LineLease::~LineLease() {
    serial::SerialControl& c = m_session.MSComm1;
    // The borrowed replies are no business of the receive handler.
    c.input();
    c.setRThreshold(m_threshold);
    if (m_polling)
        m_session.Timer2.start();
}

} // namespace commands
