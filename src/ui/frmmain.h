#pragma once

#include "commands/panel.h"
#include "commands/session.h"
#include "listbox.h"
#include "qtmessageboxes.h"
#include "serial/lineengine.h"
#include "serial/serialcontrol.h"

#include <array>
#include <memory>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace ui {

class Strip;
class Workbench;

// The main window: every field at its place, shown to the session's
// handlers as their panel. The buttons run the handlers through the session,
// which holds the tool state and the discipline of the events.
class FrmMain : public QWidget, public commands::Panel {
    Q_OBJECT
public:
    // `settingsDir` holds comm.set and sensortool.ini (the program directory
    // for a portable copy); `ports` names the line's ports (none: the plain
    // port names).
    FrmMain(serial::SerialControl& comm, MessageBoxes& messages, QString programDir,
            QString settingsDir, const serial::PortMap* ports = nullptr, QWidget* parent = nullptr);
    ~FrmMain() override;

    // Start-up; called once before the window first shows.
    void load();

    // The panel: the fields by their control names.
    QString text(commands::Field f) const override;
    void setText(commands::Field f, const QString& text) override;
    void setTextColour(commands::Field f, commands::TextColour colour) override;
    void raise(commands::Indicator i) override;
    void showPicture() override { PictureShow->setVisible(true); }
    int count(commands::List l) const override { return list(l)->count(); }
    QString itemText(commands::List l, int i) const override;
    int selectedIndex(commands::List l) const override { return list(l)->selectedIndex(); }
    void select(commands::List l, int i) override { list(l)->select(i); }
    QString listText(commands::List l) const override { return list(l)->currentText(); }
    // Shows why the port did not open or was lost (empty: it is open) as the
    // tooltip of the red lamp and of the port list.
    void showPortReason(const QString& reason) override;
    void setPortTips(const QStringList& tips) override;

    // Sets a text box's text colour.
    static void setTextColor(QLineEdit* box, const QColor& colour);
    // Sets a text box's text; an unchanged text is left alone, so polling
    // does not lay out the same text twenty times a second.
    static void setText(QLineEdit* box, const QString& text);
    static QColor textColor(const QLineEdit* box);
    // The image of the status indicator now in front.
    QLabel* frontImage() const;

    // Beyond the panel: the workbench for the program's start-up (the trend
    // module, the traffic log); the session, the line and the strip for the
    // tests that drive and watch the window.
    commands::Session& session() { return m_session; }
    serial::LineEngine& lineEngine() { return m_engine; }
    Strip* strip() const { return m_strip; }
    Workbench* workbench() const { return m_workbench.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // Attributes that spare repaints without changing a pixel.
    void paintLess();
    void wire();
    // Shows a text in the receive dump (empty: clears it).
    void showDump(const QString& text);
    ListBox* list(commands::List l) const { return l == commands::List::Combo1 ? Combo1 : Combo2; }
    QLineEdit* lineEdit(commands::Field f) const;

    // The one writer on the line: the session's handlers are its home
    // client, the workbench's tools clients of their own.
    serial::LineEngine m_engine;
    commands::Session m_session;

    // The controls of the fixed area, each by its control name, which is
    // also its objectName: tests and tools reach a control through that.

    // Bus fields, "MODBUS设置".
    QGroupBox* Frame10;
    QLineEdit* txtStationID;
    QLineEdit* txtFunID;
    QLineEdit* txtStartID;
    QLineEdit* txtDataLength;

    // "观察窗".
    QGroupBox* Frame2;
    QFrame* PictureShow;
    std::array<QLineEdit*, core::kValueBoxes> txtValue{};

    // "串口设置".
    QGroupBox* Frame5;
    ListBox* Combo1;
    ListBox* Combo2;
    QPushButton* cmdCom;

    // "运行状态指示".
    QGroupBox* Frame6;
    QFrame* Picture2;
    QLabel* imgNotConnected;
    QLabel* ImgYellow;
    QLabel* imgConnected;
    QLabel* lblErrCounter;
    QLabel* lblCounter;

    // "参数".
    QGroupBox* Frame7;
    std::array<QLineEdit*, 3> txtsetValue{};
    std::array<QPushButton*, 3> cmdREAD{};
    std::array<QPushButton*, 3> cmdSet{};

    // "设备地址修改操作".
    QGroupBox* Frame12;
    std::array<QLineEdit*, 2> txtSetID{};
    QPushButton* cmdChangeID;
    QPushButton* cmdReadAdd;

    // "数据查询操作".
    QGroupBox* Frame11;
    QLineEdit* txtTimerSet;
    QPushButton* comDoOnce;
    QPushButton* cmdOneM;
    QPushButton* cmdStopOnce;
    QPushButton* Command1;

    // "二次开发命令观察窗口".
    QGroupBox* Frame1;
    QLineEdit* txtCommand;
    QPlainTextEdit* txtState;

    QLabel* Label4;

    // Below the fixed area: the strip, and what it shows and opens.
    Strip* m_strip = nullptr;
    std::unique_ptr<Workbench> m_workbench;
};

} // namespace ui
