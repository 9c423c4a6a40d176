/*
 * Sends measurement reads, once on demand or from the ticks of Timer2, and can set the receive
 * side up for uploads instead. startPolling resets the counters and starts the timer, and a tick
 * that finds the port ready goes through singleQuery, with the same checks as a single read. The
 * session carries the poll count and the expected reply kind between calls.
 */
#include "measurement.h"

#include "buschecks.h"
#include "sendsequence.h"
#include "session.h"

#include "core/channels.h"

namespace commands {

void singleQuery(Session& s) {
    s.CmdText.clear();
    const BusFields bus = busFieldsOf(s.panel);
    if (refused(s, refuseMeasurementRead(bus)))
        return;

    s.panel.showPicture();
    s.panel.setText(Field::txtState, QString());
    for (int k = 0; k < core::kValueBoxes; ++k)
        if (core::kChannels[static_cast<std::size_t>(k)].redUntilAnswered)
            s.panel.setTextColour(txtValue(k), TextColour::Red);

    // From here on every step may fail and is then skipped. The frame is
    // built from the checked fields before the port test; building changes
    // nothing.
    const core::Frame frame = core::measurementReadBytes(measurementReadOf(bus));
    sendQuery(s, core::RequestKind::MeasurementRead, frame);
}

void pollTick(Session& s) {
    Panel& p = s.panel;
    if (!p.fields().number(Field::txtDataLength))
        p.setText(Field::txtDataLength, QStringLiteral("1"));
    // The count can reach 65536: a tick at 65535 still adds one, and the next sets it to 0 and,
    // with the port ready, counts 1.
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
    const QString interval = p.fields().text(Field::txtTimerSet);
    // A refusal returns with the counters already reset and Timer2 not started here.
    if (refused(s, refusePollInterval(interval)))
        return;
    s.Timer2.setInterval(pollIntervalMs(interval));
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
