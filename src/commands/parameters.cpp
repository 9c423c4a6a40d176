/*
 * Turns a parameter index and the panel's texts into a read or write request, sent only when the
 * checks refuse nothing.
 */
#include "parameters.h"

#include "buschecks.h"
#include "core/numbers.h"
#include "sendsequence.h"
#include "session.h"

namespace commands {

void readParameter(Session& s, int index) {
    const BusFields bus = busFieldsOf(s.panel);
    if (refused(s, refuseParameterRead(bus, index)))
        return;
    // Comes after the checks, so a refused read returns before either text is cleared here.
    s.CmdText.clear();
    s.panel.setText(Field::txtState, QString());
    // From here on every step may fail and is then skipped.
    s.ParamIndex = static_cast<std::int16_t>(index);
    sendQuery(s, core::RequestKind::ParameterRead,
              core::parameterReadBytes(bus.station, bus.function, bus.start, index));
}

void writeParameter(Session& s, int index) {
    const QString entry = s.panel.fields().text(txtsetValue(index));
    const QString station = s.panel.fields().text(Field::txtStationID);
    if (refused(s, refuseParameterWrite(index, entry, station)))
        return;
    // Both optionals are dereferenced untested, which relies on refuseParameterWrite having turned
    // away a station or entry without a value.
    sendCommand(s, core::RequestKind::ParameterWrite,
                core::parameterWriteBytes(*core::integerPartByte(station), index,
                                          *parameterRegisterValue(index, entry)));
}

} // namespace commands
