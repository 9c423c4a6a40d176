#pragma once

namespace commands {

class Session;

// Gives the session its handlers: start-up on load, the poll on each tick of
// Timer2, the receive handler on each event of MSComm1, the port switch on
// each selection of an entry of the port list.
void installHandlers(Session& s);

} // namespace commands
