#include "measurement.h"

#include "buschecks.h"
#include "core/numbers.h"
#include "sendsequence.h"
#include "session.h"

namespace commands {

using core::parseNumber;

void singleQuery(Session& s) {
    s.CmdText.clear();
    if (refused(s, refuseMeasurementRead(busFieldsOf(s.panel))))
        return;

    s.panel.showPicture();
    s.panel.setText(Field::txtState, QString());
    for (int k = 0; k < 3; ++k)
        s.panel.setTextColour(txtValue(k), TextColour::Red);

    // From here on every step may fail and is then skipped. The frame is
    // built from the fields before the port test; building changes nothing.
    const core::Frame frame = core::measurementReadBytes(
        s.panel.text(Field::txtStationID), s.panel.text(Field::txtFunID),
        s.panel.text(Field::txtStartID), s.panel.text(Field::txtDataLength));
    sendQuery(s, core::RequestKind::MeasurementRead, frame);
}

void pollTick(Session& s) {
    Panel& p = s.panel;
    if (!parseNumber(p.text(Field::txtDataLength)))
        p.setText(Field::txtDataLength, QStringLiteral("1"));
    if (s.pollCount() > kPollCountWrap)
        s.setPollCount(0);
    if (!s.PortReady)
        return;
    s.setPollCount(s.pollCount() + 1);
    singleQuery(s);
}

void startPolling(Session& s) {
    Panel& p = s.panel;
    p.showPicture();
    s.setPollCount(1);
    s.RecCount = 1;
    p.setText(Field::lblErrCounter, QStringLiteral("1"));
    if (refused(s, refusePollInterval(p.text(Field::txtTimerSet))))
        return;
    s.Timer2.setInterval(pollIntervalMs(p.text(Field::txtTimerSet)));
    s.Timer2.start();
}

void stopPolling(Session& s) {
    s.panel.showPicture();
    s.Timer2.stop();
    s.forgetPollPause();
}

void listenForUploads(Session& s) {
    clearReceive(s.MSComm1);
    s.MSComm1.setRThreshold(kUploadThreshold);
    s.RecKind = core::ReplyKind::Measurement;
}

} // namespace commands
