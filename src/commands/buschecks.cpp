/*
 * Gathers the four bus fields from a panel's store, and turns a check's optional refusal into a
 * message and a yes or no.
 */
#include "buschecks.h"

#include "session.h"

namespace commands {

BusFields busFieldsOf(const Panel& panel) {
    const FieldStore& f = panel.fields();
    // Filled by position, so the order here must follow BusFields.
    return {f.text(Field::txtStationID), f.text(Field::txtFunID), f.text(Field::txtStartID),
            f.text(Field::txtDataLength)};
}

bool refused(Session& s, const std::optional<QString>& refusal) {
    if (refusal)
        s.tell(*refusal);
    return refusal.has_value();
}

} // namespace commands
