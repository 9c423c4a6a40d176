#pragma once

namespace ui {
class FrmMain;
}

namespace commands {

// The receive event handler: counts the event, and for a data event takes the
// whole buffer, shows its receive dump, decodes it by the current reply kind
// and shows the green lamp. It tests nothing in the block.
void onComm(ui::FrmMain& w, int commEvent);

} // namespace commands
