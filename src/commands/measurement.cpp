#include "measurement.h"

#include "buschecks.h"
#include "core/numbers.h"
#include "sendsequence.h"
#include "session.h"

#include <cmath>

namespace commands {

using core::parseNumber;

void singleQuery(Session& s) {
    s.CmdText.clear();

    const BusCheck checks[] = {
        {Field::txtStationID, kStationMessage},
        {Field::txtFunID, kFunctionMessage},
        {Field::txtDataLength, u"你输入的数据长度格式有误!"},
        {Field::txtStartID, kStartMessage},
    };
    for (const BusCheck& c : checks) {
        if (!parseNumber(s.panel.text(c.field))) {
            s.tell(QString::fromUtf16(c.message));
            return;
        }
    }
    const double count = std::floor(*parseNumber(s.panel.text(Field::txtDataLength)));
    if (count > kMaxRegisterCount || count < 0) {
        s.tell(QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-24!"));
        return;
    }
    // Each field must give its byte: a number outside 0..255 would otherwise
    // go out as 0 and reach another station or another register.
    if (!checkBusBytes(s))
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
    if (parseNumber(p.text(Field::lblCounter)).value_or(0) > kPollCountWrap)
        p.setText(Field::lblCounter, QStringLiteral("0"));
    if (!s.PortReady)
        return;
    const double polls = parseNumber(p.text(Field::lblCounter)).value_or(0);
    p.setText(Field::lblCounter, QString::number(static_cast<long long>(polls) + 1));
    singleQuery(s);
}

void startPolling(Session& s) {
    Panel& p = s.panel;
    p.showPicture();
    p.setText(Field::lblCounter, QStringLiteral("1"));
    s.RecCount = 1;
    p.setText(Field::lblErrCounter, QStringLiteral("1"));
    const auto interval = parseNumber(p.text(Field::txtTimerSet));
    if (!interval) {
        s.tell(QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!"));
        return;
    }
    const double whole = std::floor(*interval);
    if (whole < kMinPollInterval || whole > kMaxPollInterval) {
        s.tell(QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!"));
        return;
    }
    s.Timer2.setInterval(static_cast<int>(core::roundHalfEven(*interval)));
    s.Timer2.start();
}

void stopPolling(Session& s) {
    s.panel.showPicture();
    s.Timer2.stop();
}

void listenForUploads(Session& s) {
    clearReceive(s.MSComm1);
    s.MSComm1.setRThreshold(kUploadThreshold);
    s.RecKind = core::ReplyKind::Measurement;
}

} // namespace commands
