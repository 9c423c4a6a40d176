#include "startup.h"

#include "core/channels.h"
#include "core/numbers.h"
#include "serial/settingsfile.h"
#include "serial/settingslocation.h"
#include "session.h"

#include <QCoreApplication>
#include <QDir>

namespace commands {

using serial::SerialControl;

namespace {

QString settingsPath(const Session& s) {
    return serial::settingsFilePath(s.settingsDir);
}

// The rate the handler names, on the line's parity and stop bits.
QString settingsString(const Session& s) {
    return s.framing.settingsAt(s.CommRate);
}

// The first steps of the port switch and of saving: close the port, then
// name the selected entry's port. False (after the prompt) when no entry is
// selected.
bool takeSelectedPort(Session& s) {
    SerialControl& c = s.MSComm1;
    if (c.portOpen())
        c.setPortOpen(false);
    const int entry = s.panel.selectedIndex(List::Combo1);
    if (entry < 0) {
        s.tell(QCoreApplication::translate("commands", "请选择端口"));
        return false;
    }
    c.setCommPort(entry + 1);
    s.CommNum = static_cast<std::int16_t>(c.commPort());
    return true;
}

// The baud list shows the rate the line is set to, its entry selected
// (the serial control takes no rate outside the list). Whatever the start
// found in comm.set, the list, the port and the next save then tell one rate.
void showLineRate(Session& s) {
    const int rate = s.MSComm1.lineRate();
    for (int i = 0; i < s.panel.count(List::Combo2); ++i) {
        if (core::parseNumber(s.panel.itemText(List::Combo2, i)) == static_cast<double>(rate)) {
            s.panel.select(List::Combo2, i);
            return;
        }
    }
}

// The rate the baud list shows, its entry's or the text typed into it; the
// line's own rate where that is no rate of the list.
std::int16_t shownRate(const Session& s) {
    const int entry = s.panel.selectedIndex(List::Combo2);
    const QString shown =
        entry >= 0 ? s.panel.itemText(List::Combo2, entry) : s.panel.listText(List::Combo2);
    const auto typed = core::parseNumber(shown.trimmed());
    for (int rate : core::kLineRates)
        if (typed == static_cast<double>(rate))
            return static_cast<std::int16_t>(rate);
    return static_cast<std::int16_t>(s.MSComm1.lineRate());
}

// The last steps of the port switch and of saving: open the named port (a
// failure stays silent but shows its reason), arm the receive side, and let
// polling send.
void openPort(Session& s) {
    const bool opened = s.MSComm1.setPortOpen(true);
    s.panel.showPortReason(s.MSComm1.lastError());
    if (opened)
        emit s.portOpened();
    else
        emit s.portFailed(s.MSComm1.lastError());
    OpenOnComm(s);
    s.PortReady = true;
}

} // namespace

void startUp(Session& s) {
    s.panel.showPicture();
    auto failed = [&s] {
        showLineRate(s);
        s.messages.show(
            QCoreApplication::translate("commands", "请检查串口端口,串口端口%1无法打开!")
                .arg(s.CommNum),
            QCoreApplication::translate("commands", "KOVA系统出错提示"), MessageIcon::None);
        s.PortReady = false;
    };

    const auto stored = serial::readSettingsFile(settingsPath(s));
    if (!stored)
        return failed();
    s.CommNum = stored->port;
    s.CommRate = stored->rate;
    s.panel.setText(Field::txtStationID, QStringLiteral("1"));

    SerialControl& c = s.MSComm1;
    if (!c.setCommPort(s.CommNum) || !c.setInputMode(serial::kInputModeBinary) ||
        !c.setInputLen(0) || !c.setInBufferCount(0) || !c.setOutBufferCount(0) ||
        !c.setSThreshold(0) || !c.setRThreshold(1))
        return failed();
    if (s.CommRate == 0)
        s.CommRate = kDefaultRate;
    if (!c.setSettings(settingsString(s)))
        return failed();

    showLineRate(s);
    const QString wanted = QStringLiteral("COM") + QString::number(s.CommNum);
    for (int i = 0; i < kPortEntriesTried; ++i) {
        const QString entry = s.panel.itemText(List::Combo1, i);
        if (entry == wanted) {
            s.panel.select(List::Combo1, i); // runs the port switch, to its end
            break;
        }
    }

    s.RecLength = kStartupThreshold;
    c.setRThreshold(kStartupThreshold);
}

void switchPort(Session& s) {
    SerialControl& c = s.MSComm1;
    if (!takeSelectedPort(s))
        return;
    c.setSettings(settingsString(s));
    if (c.portOpen())
        return;
    openPort(s);
}

void saveSettings(Session& s) {
    SerialControl& c = s.MSComm1;
    if (!takeSelectedPort(s))
        return;
    s.CommRate = shownRate(s);
    c.setSettings(settingsString(s));
    showLineRate(s);
    if (c.portOpen()) {
        s.messages.show(
            QCoreApplication::translate("commands", "所选的串行端口已被其他设备所使用!"),
            QCoreApplication::translate("commands", "系统信息"), MessageIcon::Warning);
        return;
    }
    openPort(s);

    QString error;
    if (!serial::writeSettingsFile(settingsPath(s), s.CommNum, s.CommRate, &error)) {
        s.messages.show(
            QCoreApplication::translate("commands", "串口设置保存失败：无法写入设置文件 %1（%2）")
                .arg(QDir::toNativeSeparators(settingsPath(s)), error),
            QCoreApplication::translate("commands", "系统提示"), MessageIcon::Warning);
        return;
    }
    s.messages.show(QCoreApplication::translate("commands", "串口设置保存成功"),
                    QCoreApplication::translate("commands", "系统提示"), MessageIcon::None);
}

void OpenOnComm(Session& s) {
    s.MSComm1.setRThreshold(1);
    s.MSComm1.setInputMode(serial::kInputModeBinary);
}

} // namespace commands
