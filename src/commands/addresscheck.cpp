// SPDX-License-Identifier: GPL-3.0-or-later
#include "addresscheck.h"

#include "monitor.h"
#include "serial/lineengine.h"

#include "core/frames.h"
#include "core/verdict.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace commands {

namespace {

// An exchange that was not completed counts as no bytes, since its verdict says nothing about the
// device.
bool anyBytes(const ExchangeOutcome& o) {
    return o.done() && !core::deviceSilent(o.result.judgement.verdict);
}

} // namespace

// A refusal counts as well as a good reply, because a device must be there to send it. A damaged
// reply does not count.
bool AddressCheck::newAnswers() const {
    return atNew.ok() ||
           (atNew.done() && atNew.result.judgement.verdict == core::Verdict::Exception);
}

// Looser than newAnswers(): even a damaged reply shows that something still sits at the old
// address, which is enough to deny the change.
bool AddressCheck::oldAnswers() const {
    return atOld && anyBytes(*atOld);
}

// The old address counts only when it differs from the new one: from 5 to 5 a completed read at 5
// is all that is needed.
bool AddressCheck::interrupted() const {
    return !atNew.done() || (from != to && (!atOld || !atOld->done()));
}

// The change and the read are taken by value, so they live in the coroutine's frame across the
// waits. The exchanger is held by reference and must outlive the task.
core::Task<AddressCheck> checkAddress(Exchanger& exchanger, core::ExchangeResult change,
                                      core::MeasurementRead read) {
    AddressCheck check;
    check.from = change.station();
    check.to = core::byteAt(change.request, 5);
    check.change = change.judgement;
    check.atNew = co_await readMeasurement(exchanger, check.to, read);
    // After a stop the old address is not read; atOld stays empty and interrupted() reports it.
    if (check.from != check.to && !exchanger.stopped()) {
        // The old address is meant to stay silent: that is no failure.
        exchanger.comm().engine().expectSilence(true);
        check.atOld = co_await readMeasurement(exchanger, check.from, read);
        // Switched off straight after the read, so the expected silence covers no later exchange.
        exchanger.comm().engine().expectSilence(false);
    }
    co_return check;
}

QString expectedSilenceText() {
    return QCoreApplication::translate("commands", "旧地址无应答 (预期)");
}

// Success and a mere interruption have a sentence each; otherwise the problems are collected and
// joined. If a change from 1 to 5 got no reply but 5 answers, the text names the missing reply and
// then the device already at 5.
QString addressCheckText(const AddressCheck& c) {
    if (c.verified())
        return QCoreApplication::translate("commands", "地址已验证: %1").arg(c.to);
    // With the new address answering, the part that was cut short is the read at the old one.
    if (c.changeAnswered() && c.interrupted() && c.newAnswers())
        return QCoreApplication::translate("commands", "地址未验证: 验证被中断");
    QStringList problems;
    if (!c.changeAnswered()) {
        problems << (c.change.verdict == core::Verdict::Timeout
                         ? QCoreApplication::translate("commands", "地址未验证: 更改命令无应答")
                         : QCoreApplication::translate("commands", "地址未验证: 更改命令应答%1")
                               .arg(core::verdictText(c.change.verdict, c.change.exceptionCode)));
        if (c.newAnswers())
            problems << QCoreApplication::translate("commands", "地址 %1 已有设备应答").arg(c.to);
    } else if (!c.newAnswers()) {
        // Whether the read was completed is tested before its verdict, which means nothing for a
        // read that never finished.
        const core::Judgement& j = c.atNew.result.judgement;
        problems
            << (!c.atNew.done()
                    ? QCoreApplication::translate("commands", "地址未验证: %1 未能查询").arg(c.to)
                : j.verdict == core::Verdict::Timeout
                    ? QCoreApplication::translate("commands", "地址未验证: %1 无应答").arg(c.to)
                    : QCoreApplication::translate("commands", "地址未验证: %1 应答%2")
                          .arg(c.to)
                          .arg(core::verdictText(j.verdict, j.exceptionCode)));
    }
    if (c.oldAnswers())
        problems << QCoreApplication::translate("commands", "原地址 %1 仍有应答").arg(c.from);
    return problems.join(QCoreApplication::translate("commands", "，"));
}

AddressVerifier::AddressVerifier(Monitor& monitor, Exchanger& exchanger, QObject* parent)
    : QObject(parent), m_exchanger(exchanger) {
    // The result is copied into the queued call, as the signal's reference may be gone by then.
    // With this object as the timer's context, the call is dropped if the verifier is destroyed
    // first.
    connect(&monitor, &Monitor::exchangeClosed, this, [this](const core::ExchangeResult& r) {
        if (r.kind == core::RequestKind::AddressChange)
            // After the receive handler has had the reply, never inside it.
            QTimer::singleShot(0, this, [this, r] { verify(r); });
    });
}

void AddressVerifier::verify(const core::ExchangeResult& change) {
    // There is one waiting place: if two more changes close during a check, the later one replaces
    // the earlier and is the one checked.
    if (m_running) {
        // A change handled while a check runs is checked right after it.
        m_next = change;
        return;
    }
    const int from = change.station();
    const int to = core::byteAt(change.request, 5);
    // A refusal settles the matter without any reads. A timeout does go on to the check, as the
    // device may have changed its address although its reply was lost.
    if (change.judgement.verdict == core::Verdict::Exception) {
        emit refused(
            from, to,
            QCoreApplication::translate("commands", "地址未更改: 设备拒绝 (%1)")
                .arg(core::verdictText(change.judgement.verdict, change.judgement.exceptionCode)));
        return;
    }
    m_running = true;
    emit started(from, to);
    // The task is kept in a member because its frame must live on while the reads are awaited.
    m_check = check(change);
    m_check.start();
}

core::Task<> AddressVerifier::check(core::ExchangeResult change) {
    // Declared outside the block below, so that the hold on the line ends before checked() is
    // emitted.
    AddressCheck result;
    {
        // The reads at the new and the old address follow each other on the
        // line; the window's own requests wait meanwhile.
        const serial::LineEngine::Hold hold(m_exchanger.comm().engine(), m_exchanger.comm());
        // Lifts an earlier stop, which would otherwise make the check skip the old address.
        m_exchanger.resume();
        result = co_await checkAddress(m_exchanger, change);
    }
    // Cleared before the signal, so a slot that asks running() gets false.
    m_running = false;
    emit checked(result);
    // The next check starts from the event loop: this one's frame ends first.
    if (m_next)
        QTimer::singleShot(0, this, [this] {
            // Tested again because another change may have started a check before this call came.
            // The waiting place is emptied as the change is taken, so it is checked once.
            if (m_next && !m_running)
                verify(*std::exchange(m_next, std::nullopt));
        });
}

} // namespace commands
