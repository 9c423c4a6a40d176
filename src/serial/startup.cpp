/*
 * Brings the serial control in line with the stored settings at start-up, and later with what the
 * user picks in the two lists. startUp() reads the file, sets up the control and selects the
 * matching port entry, and that selection runs the port switch. Switching and saving share one
 * sequence: close the port, name the new one, set the rate, open it, arm reception; saving then
 * writes the file. The number, the rate and the ready flag live in the window, where each of these
 * steps reads or updates them.
 */
#include "startup.h"

#include "core/numbers.h"
#include "portmap.h"
#include "settingsfile.h"
#include "ui/frmmain.h"

#include <QDir>

namespace serial {

namespace {

// Start-up and saving both take the path from here, so the file written is the one read next time.
QString settingsPath(const ui::FrmMain& w) {
    return QDir(w.programDir).filePath(QString::fromLatin1(kSettingsFileName));
}

QString settingsString(int rate) {
    return QString::number(rate) + QStringLiteral(",N,8,1");
}

// The first steps of the port switch and of saving: close the port, then
// name the selected entry's port. False (after the prompt) when no entry is
// selected.
bool takeSelectedPort(ui::FrmMain& w) {
    SerialControl& c = w.MSComm1;
    // Closing comes before the check of the selection, so a call with no entry selected still
    // leaves the port closed.
    if (c.portOpen())
        c.setPortOpen(false);
    const int entry = w.Combo1->selectedIndex();
    if (entry < 0) {
        w.tell(QStringLiteral("请选择端口"));
        return false;
    }
    // Entries count from 0 and ports from 1: entry 2 is port 3. CommNum is then read back from the
    // control, so it follows the number the control really holds.
    c.setCommPort(entry + 1);
    w.CommNum = static_cast<std::int16_t>(c.commPort());
    return true;
}

// The last steps of the port switch and of saving: open the named port (a
// failure stays silent but shows its reason), arm the receive side, and let
// polling send.
void openPort(ui::FrmMain& w) {
    w.MSComm1.setPortOpen(true);
    w.showPortReason(w.MSComm1.lastError());
    OpenOnComm(w);
    w.PortReady = true;
}

} // namespace

void startUp(ui::FrmMain& w) {
    w.PictureShow->setVisible(true);
    auto failed = [&w] {
        w.messages.show(QStringLiteral("请检查串口端口,串口端口") + QString::number(w.CommNum) +
                            QStringLiteral("无法打开!"),
                        QStringLiteral("KOVA系统出错提示"), ui::MessageIcon::None);
        w.PortReady = false;
    };

    // A missing file and a malformed one end the same way: the message is shown, PortReady is
    // cleared and the control is left untouched.
    const auto stored = readSettingsFile(settingsPath(w));
    if (!stored)
        return failed();
    w.CommNum = stored->port;
    w.CommRate = stored->rate;
    w.txtStationID->setText(QStringLiteral("1"));

    SerialControl& c = w.MSComm1;
    if (!c.setCommPort(w.CommNum) || !c.setInputMode(kInputModeBinary) || !c.setInputLen(0) ||
        !c.setInBufferCount(0) || !c.setOutBufferCount(0) || !c.setSThreshold(0) ||
        !c.setRThreshold(1))
        return failed();
    // A rate left empty in the file reads as 0, so a line holding "3," gives port 3 at 9600.
    if (w.CommRate == 0)
        w.CommRate = kDefaultRate;
    if (!c.setSettings(settingsString(w.CommRate)))
        return failed();

    // Compared as numbers, not as text. Without a match the list keeps its selection.
    for (int i = 0; i < w.Combo2->count(); ++i) {
        if (core::parseNumber(w.Combo2->itemText(i)) == static_cast<double>(w.CommRate))
            w.Combo2->select(i);
    }
    // Port 3 looks for the entry "COM3". If none matches, no switch runs and the port is not
    // opened here.
    const QString wanted = QStringLiteral("COM") + QString::number(w.CommNum);
    for (int i = 0; i < kPortEntriesTried; ++i) {
        const QString entry = i < w.Combo1->count() ? w.Combo1->itemText(i) : QString();
        if (entry == wanted) {
            w.Combo1->select(i); // runs the port switch, to its end
            break;
        }
    }

    // This has to follow the selection above: the port switch ends in OpenOnComm(), which sets the
    // threshold back to 1.
    w.RecLength = kStartupThreshold;
    c.setRThreshold(kStartupThreshold);
}

void switchPort(ui::FrmMain& w) {
    SerialControl& c = w.MSComm1;
    if (!takeSelectedPort(w))
        return;
    // The rate comes from CommRate, not from Combo2; a newly picked rate is taken up by
    // saveSettings().
    c.setSettings(settingsString(w.CommRate));
    if (c.portOpen())
        return;
    openPort(w);
}

void saveSettings(ui::FrmMain& w) {
    SerialControl& c = w.MSComm1;
    if (!takeSelectedPort(w))
        return;
    const int rateEntry = w.Combo2->selectedIndex() >= 0 ? w.Combo2->selectedIndex() : 0;
    w.CommRate = static_cast<std::int16_t>(w.Combo2->itemText(rateEntry).toInt());
    c.setSettings(settingsString(w.CommRate));
    if (c.portOpen()) {
        w.messages.show(QStringLiteral("所选的串行端口已被其他设备所使用!"),
                        QStringLiteral("系统信息"), ui::MessageIcon::Warning);
        return;
    }
    openPort(w);

    QString error;
    // The port already runs with the new settings by now. A failed write only means that the next
    // start reads the earlier file.
    if (!writeSettingsFile(settingsPath(w), w.CommNum, w.CommRate, &error)) {
        w.messages.show(QStringLiteral("串口设置保存失败：无法写入设置文件 %1（%2）")
                            .arg(QDir::toNativeSeparators(settingsPath(w)), error),
                        QStringLiteral("系统提示"), ui::MessageIcon::Warning);
        return;
    }
    w.messages.show(QStringLiteral("串口设置保存成功"), QStringLiteral("系统提示"),
                    ui::MessageIcon::None);
}

void OpenOnComm(ui::FrmMain& w) {
    w.MSComm1.setRThreshold(1);
    w.MSComm1.setInputMode(kInputModeBinary);
}

} // namespace serial

void serial::describePorts(ui::FrmMain& w, const PortMap& ports) {
    for (int i = 0; i < w.Combo1->count(); ++i) {
        const QString device = ports.deviceFor(i + 1);
        w.Combo1->setItemData(i, device.isEmpty() ? QStringLiteral("没有对应的串口设备") : device,
                              Qt::ToolTipRole);
    }
}
