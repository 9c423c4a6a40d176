#pragma once

#include "core/toolstate.h"
#include "listbox.h"
#include "messages.h"
#include "serial/serialcontrol.h"

#include <array>
#include <deque>
#include <functional>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace ui {

// The main window: it holds the tool state and every field, and wires the
// events to their handlers (commands/, serial/). Asynchronous events — the
// receive event and the poll tick — never run inside another handler, even
// while that handler waits on a modal box: receive events are held and run
// in arrival order once the handler has ended, and poll ticks are dropped.
class FrmMain : public QWidget, public core::ToolState {
    Q_OBJECT
public:
    FrmMain(serial::SerialControl& comm, MessageBoxes& messages, QString programDir,
            QWidget* parent = nullptr);

    // Start-up; called once before the window first shows.
    void load();

    // Runs one handler to its end, then any receive events held meanwhile.
    void run(const std::function<void()>& handler);
    // A tick of the poll timer Timer2.
    void pollTimerTick();
    // The longest time one handler has taken, in milliseconds (diagnostics).
    double longestHandlerMs() const { return m_longestHandlerNs / 1e6; }
    void resetLongestHandler() { m_longestHandlerNs = 0; }

    // Sets a text box's text colour.
    static void setTextColor(QLineEdit* box, const QColor& colour);
    // Sets a text box's text; an unchanged text is left alone, so polling
    // does not lay out the same text twenty times a second.
    static void setText(QLineEdit* box, const QString& text);
    static QColor textColor(const QLineEdit* box);
    // The image of the status indicator now in front.
    QLabel* frontImage() const;

    // A message box with no title of its own: the application title shows.
    void tell(const QString& text);
    // Shows why the port did not open or was lost (empty: it is open) as the
    // tooltip of the red lamp and of the port list.
    void showPortReason(const QString& reason);

    QString programDir;
    serial::SerialControl& MSComm1;
    MessageBoxes& messages;

    // Bus fields, "MODBUS设置".
    QGroupBox* Frame10;
    QLineEdit* txtStationID;
    QLineEdit* txtFunID;
    QLineEdit* txtStartID;
    QLineEdit* txtDataLength;

    // "观察窗".
    QGroupBox* Frame2;
    QFrame* PictureShow;
    std::array<QLineEdit*, 4> txtValue{};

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
    QTimer Timer2;

    // "二次开发命令观察窗口".
    QGroupBox* Frame1;
    QLineEdit* txtCommand;
    QPlainTextEdit* txtState;

    QLabel* Label4;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void wire();
    void onComm();

    int m_depth = 0;
    qint64 m_longestHandlerNs = 0;
    std::deque<int> m_heldEvents;
};

} // namespace ui
