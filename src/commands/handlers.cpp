/*
 * Replaces the session's whole handler table at once; a member not named gets its default.
 */
#include "handlers.h"

#include "measurement.h"
#include "receive.h"
#include "session.h"
#include "startup.h"

namespace commands {

void installHandlers(Session& s) {
    s.handlers = {
        .startUp = startUp, .pollTick = pollTick, .receive = onComm, .portSelected = switchPort};
}

} // namespace commands
