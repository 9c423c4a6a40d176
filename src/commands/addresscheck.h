// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checks.h"
#include "exchanger.h"

#include "core/exchange.h"

#include <optional>
#include <QObject>
#include <QString>

namespace commands {

class Monitor;

// Whether an address change took: the change's own reply (which must come,
// whole and correct, from the new address), then a measurement read at the
// new address (which must answer) and, when it differs, at the old one
// (which must not). Without a reply to the change an answer at the new
// address proves nothing: another device may hold that address already.
struct AddressCheck {
    int from = 0;
    int to = 0;
    core::Judgement change{core::Verdict::Timeout}; // of the change's own reply
    ExchangeOutcome atNew;
    std::optional<ExchangeOutcome> atOld; // none when from == to or stopped first

    // The change got its reply: NEW 06 01 NEW CRC.
    bool changeAnswered() const { return change.verdict == core::Verdict::Ok; }
    // A reply or a refusal from the new address.
    bool newAnswers() const;
    // Any bytes from the old address.
    bool oldAnswers() const;
    bool interrupted() const;
    bool verified() const {
        return changeAnswered() && newAnswers() && !oldAnswers() && !interrupted();
    }
};

// For the change exchange `change` (from its request: the old address in
// byte 0, the new one in byte 5), reads at the new address, then at the old
// one, with the function, start and count of `read` (the station is
// replaced).
core::Task<AddressCheck> checkAddress(Exchanger& exchanger, core::ExchangeResult change,
                                      core::MeasurementRead read = {});

// The words for the old address's expected silence during a check.
QString expectedSilenceText();

// The strip's words for a check: "地址已验证: 5", or what went wrong.
QString addressCheckText(const AddressCheck& check);

// Verifies every address change the session's handler sends: once the
// monitor has closed the change's exchange and the receive handler has had
// the reply, it holds the line for its exchanger's client and checks the
// device at its new and old address; the window's fields stay as they are.
// Nothing of the change's own handling is touched; a change the device
// refused is reported, not checked.
class AddressVerifier : public QObject {
    Q_OBJECT
public:
    AddressVerifier(Monitor& monitor, Exchanger& exchanger, QObject* parent = nullptr);

    bool running() const { return m_running; }

signals:
    // The line is held from here to checked().
    void started(int from, int to);
    void checked(const commands::AddressCheck& check);
    // The device refused the change (an exception reply) or nothing went out.
    void refused(int from, int to, const QString& text);

private:
    void verify(const core::ExchangeResult& change);
    core::Task<> check(core::ExchangeResult change);

    Exchanger& m_exchanger;
    bool m_running = false;
    std::optional<core::ExchangeResult> m_next;
    core::Task<> m_check; // the check under way, or the last one
};

} // namespace commands
