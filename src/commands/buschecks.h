#pragma once

#include "checks.h"
#include "panel.h"

#include <optional>
#include <QString>

namespace commands {

class Session;

// The bus fields as the panel's field store holds them.
BusFields busFieldsOf(const Panel& panel);

// Shows the refusal of a check, if there is one, in a message box; true when
// the command is refused and must end with nothing else changed.
bool refused(Session& s, const std::optional<QString>& refusal);

} // namespace commands
