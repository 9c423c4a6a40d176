#include "measurement.h"

#include "core/numbers.h"
#include "sendsequence.h"
#include "ui/frmmain.h"

#include <cmath>

namespace commands {

using core::parseNumber;

void singleQuery(ui::FrmMain& w) {
    w.CmdText.clear();

    struct Check {
        QLineEdit* field;
        const char16_t* message;
    };
    const Check checks[] = {
        {w.txtStationID, u"你输入的设备地址格式有误!"},
        {w.txtFunID, u"你输入的功能码格式有误!"},
        {w.txtDataLength, u"你输入的数据长度格式有误!"},
        {w.txtStartID, u"你输入的起始地址格式有误!"},
    };
    for (const Check& c : checks) {
        if (!parseNumber(c.field->text())) {
            w.tell(QString::fromUtf16(c.message));
            return;
        }
    }
    if (std::floor(*parseNumber(w.txtDataLength->text())) > kMaxRegisterCount) {
        w.tell(QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-24!"));
        return;
    }

    w.PictureShow->setVisible(true);
    w.txtState->clear();
    for (int k = 0; k < 3; ++k)
        ui::FrmMain::setTextColor(w.txtValue[k], Qt::red);

    // From here on every step may fail and is then skipped. The frame is
    // built from the fields before the port test; building changes nothing.
    const core::Frame frame = core::measurementReadBytes(
        w.txtStationID->text(), w.txtFunID->text(), w.txtStartID->text(), w.txtDataLength->text());
    sendQuery(w, frame, core::measurementReplyLength(frame), core::reply::kMeasurement);
}

void pollTick(ui::FrmMain& w) {
    if (!parseNumber(w.txtDataLength->text()))
        w.txtDataLength->setText(QStringLiteral("1"));
    if (parseNumber(w.lblCounter->text()).value_or(0) > kPollCountWrap)
        w.lblCounter->setText(QStringLiteral("0"));
    if (!w.PortReady)
        return;
    const double polls = parseNumber(w.lblCounter->text()).value_or(0);
    w.lblCounter->setText(QString::number(static_cast<long long>(polls) + 1));
    singleQuery(w);
}

void startPolling(ui::FrmMain& w) {
    w.PictureShow->setVisible(true);
    w.lblCounter->setText(QStringLiteral("1"));
    w.RecCount = 1;
    w.lblErrCounter->setText(QStringLiteral("1"));
    const auto interval = parseNumber(w.txtTimerSet->text());
    if (!interval) {
        w.tell(QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!"));
        return;
    }
    const double whole = std::floor(*interval);
    if (whole < kMinPollInterval || whole > kMaxPollInterval) {
        w.tell(QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!"));
        return;
    }
    w.Timer2.setInterval(static_cast<int>(core::roundHalfEven(*interval)));
    w.Timer2.start();
}

void stopPolling(ui::FrmMain& w) {
    w.PictureShow->setVisible(true);
    w.Timer2.stop();
}

void listenForUploads(ui::FrmMain& w) {
    w.MSComm1.setInBufferCount(0);
    w.MSComm1.setInputLen(0);
    w.MSComm1.setInputMode(serial::kInputModeBinary);
    w.MSComm1.setRThreshold(kUploadThreshold);
    w.RecKind = core::reply::kMeasurement;
}

} // namespace commands
