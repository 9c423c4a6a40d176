#pragma once

namespace commands {

class Session;

// The receive event handler: counts the event, and for a data event takes the
// whole buffer, shows its receive dump, decodes it by the current reply kind
// and shows the green lamp. It tests nothing in the block.
void onComm(Session& s, int commEvent);

} // namespace commands
