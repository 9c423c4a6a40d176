// SPDX-License-Identifier: GPL-3.0-or-later
#include "stripstatus.h"

#include "addresscheck.h"
#include "core/verdict.h"
#include "monitor.h"
#include "session.h"

#include <QCoreApplication>

namespace commands {

StripStatus::StripStatus(Session& session, Monitor& monitor, QObject* parent)
    : QObject(parent), m_session(session), m_monitor(monitor) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPublishMs);
    connect(&m_timer, &QTimer::timeout, this, &StripStatus::due);
    connect(&session, &Session::requestWritten, this, [this] {
        if (m_held)
            publish();
    });

    connect(&monitor, &Monitor::exchangeClosed, this, [this](const core::ExchangeResult& r) {
        m_countersDirty = true;
        // The line that came back has answered: its loss is over, once the
        // return has been on the strip long enough to be seen.
        if (m_back && m_backSince.elapsed() >= kBackShownMs &&
            r.judgement.verdict != core::Verdict::Timeout &&
            r.judgement.verdict != core::Verdict::NotSent) {
            m_back = false;
            portState(tr("已打开"), {}, StripTone::Normal);
        }
        if (m_monitor.lastWasExpectedSilence())
            set(StripItem::Verdict, expectedSilenceText(), StripTone::Normal);
        else
            set(StripItem::Verdict,
                core::verdictText(r.judgement.verdict, r.judgement.exceptionCode,
                                  &QCoreApplication::translate),
                r.ok() ? StripTone::Good : StripTone::Fault);
    });
    // Stray bytes count too, without closing an exchange.
    connect(&monitor, &Monitor::traffic, this, [this](const TrafficEvent& e) {
        if (e.verdict == core::Verdict::Unsolicited) {
            m_countersDirty = true;
            schedule();
        }
    });
    connect(&session, &Session::portOpened, this, [this] {
        m_portOpen = true;
        m_back = false;
        portState(tr("已打开"), {}, StripTone::Normal);
    });
    connect(&session, &Session::portFailed, this, [this](const QString& reason) {
        m_portOpen = false;
        m_back = false;
        portState(tr("未打开"), reason, StripTone::Fault);
    });
    // The receive handler tells the loss, and the line itself its loss and
    // its return: the strip shows the state the line is in now.
    connect(&session, &Session::portLost, this, &StripStatus::lineLost);
    connect(&session.MSComm1, &serial::SerialControl::lineLost, this, &StripStatus::lineLost);
    connect(&session.MSComm1, &serial::SerialControl::lineBack, this, [this](qint64 awayMs) {
        m_portOpen = m_session.MSComm1.portOpen();
        m_back = true;
        m_backSince.start();
        portState(tr("已恢复（断开 %1 秒）").arg(QString::number(double(awayMs) / 1000, 'f', 1)),
                  {}, StripTone::Good);
    });
    m_pending[index(StripItem::Port)] = {tr("串口未打开"), StripTone::Fault, {}};
    publish();
}

void StripStatus::lineLost(const QString& reason) {
    // Away, the line is not open to the strip whether or not its port is
    // (over TCP the port stays open).
    m_portOpen = false;
    m_back = false;
    // Told again by the line once it is back, or, when its port was closed
    // meanwhile, by what closed it.
    const bool trying = m_session.MSComm1.lineAway();
    portState(trying ? tr("已断开，正在重试") : tr("已断开"), reason, StripTone::Fault);
}

void StripStatus::portState(const QString& state, const QString& reason, StripTone tone) {
    // A COM number over TCP is named with its URL.
    const QString url = m_session.lineUrl();
    QString port = QStringLiteral("COM%1").arg(m_session.MSComm1.commPort());
    if (!url.isEmpty())
        port += u' ' + url;
    QString text = QStringLiteral("%1 %2").arg(port, state);
    if (!reason.isEmpty())
        text = tr("%1：%2", "port state: reason").arg(text, reason);
    // Open, the port and its rate say it all; closed, the reason shows whole.
    // Over TCP the device server sets the rate and the window's has no
    // effect: the strip shows the URL and the state, and the tooltip and the
    // accessible name add the note.
    // A state other than plainly open (back after a loss) shows whole.
    const bool plain = m_portOpen && tone == StripTone::Normal;
    QString compact;
    if (!url.isEmpty()) {
        compact = plain ? port : text;
        text += tr("（经 TCP 连接，波特率列表与串口参数不起作用）");
    } else if (m_portOpen) {
        const QString rate = m_session.MSComm1.settings().section(u',', 0, 0);
        text += u' ' + rate;
        if (plain)
            compact = QStringLiteral("%1 %2").arg(port, rate);
    }
    set(StripItem::Port, text, tone, compact);
}

void StripStatus::set(StripItem item, const QString& text, StripTone tone, const QString& compact) {
    m_pending[index(item)] = {text, tone, compact};
    schedule();
}

void StripStatus::schedule() {
    if (m_timer.isActive())
        return;
    if (m_sincePublish.isValid() && m_sincePublish.elapsed() >= kPublishMs)
        due();
    else
        m_timer.start();
}

void StripStatus::due() {
    // While polling, the window repaints at every query (the value boxes turn
    // red). A batch due less than kHoldForQueryMs before the next query waits
    // for it, so the strip is painted in that repaint instead of one of its
    // own; should the query not come, the timer publishes kPublishMs after it.
    if (!m_held && m_session.Timer2.isActive()) {
        const int next = m_session.Timer2.remainingTime();
        if (next >= 0 && next < kHoldForQueryMs) {
            m_held = true;
            m_timer.start(next + kPublishMs);
            return;
        }
    }
    publish();
}

void StripStatus::publish() {
    m_timer.stop();
    m_held = false;
    m_sincePublish.start();
    if (m_countersDirty) {
        m_countersDirty = false;
        m_pending[index(StripItem::Counters)].text =
            m_monitor.stats().stripSummary(&QCoreApplication::translate);
    }
    // A port closed by a command (the save closes it first) sends no signal.
    if (m_portOpen && !m_session.MSComm1.portOpen()) {
        m_portOpen = false;
        portState(tr("已关闭"), {}, StripTone::Fault);
        m_timer.stop();
    }
    for (int i = 0; i < kStripItemCount; ++i) {
        const auto item = static_cast<StripItem>(i);
        if (m_pending[index(item)] == m_shown[index(item)])
            continue;
        m_shown[index(item)] = m_pending[index(item)];
        const Entry& e = m_shown[index(item)];
        emit changed(item, e.text, e.tone, e.compact);
    }
}

} // namespace commands
