#include "buschecks.h"

#include "session.h"

namespace commands {

BusFields busFieldsOf(const Panel& panel) {
    return {panel.text(Field::txtStationID), panel.text(Field::txtFunID),
            panel.text(Field::txtStartID), panel.text(Field::txtDataLength)};
}

bool refused(Session& s, const std::optional<QString>& refusal) {
    if (refusal)
        s.tell(*refusal);
    return refusal.has_value();
}

} // namespace commands
