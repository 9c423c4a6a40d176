/*
 * Sends the window's two address commands: a change, built from the present and next address
 * fields once they pass the format and range checks, and a query, which needs no input.
 */
#include "address.h"

#include "buschecks.h"
#include "core/numbers.h"
#include "sendsequence.h"
#include "session.h"

namespace commands {

void changeAddress(Session& s) {
    const QString present = s.panel.fields().text(txtSetID(0));
    const QString next = s.panel.fields().text(txtSetID(1));
    if (refused(s, refuseAddressFormat(present, next)))
        return;
    // Cleared between the two checks: a format refusal leaves the text as it was, a range refusal
    // finds it already emptied.
    s.CmdText.clear();
    if (refused(s, refuseAddressRange(present, next)))
        return;
    // Both conversions are dereferenced unchecked, which relies on the two checks above having
    // returned for unusable input.
    sendCommand(
        s, core::RequestKind::AddressChange,
        core::addressChangeBytes(*core::integerPartByte(present), *core::integerPartByte(next)));
}

void queryAddress(Session& s) {
    sendCommand(s, core::RequestKind::AddressQuery, core::addressQueryBytes());
}

} // namespace commands
