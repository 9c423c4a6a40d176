#pragma once

#include "recordingmessages.h"
#include "serial/commcontrol.h"
#include "simprocess.h"
#include "ui/frmmain.h"

#include <memory>
#include <QTemporaryDir>

// A sensor pinned to fixed measurements, and what the value boxes show for them.
inline const QStringList kPinnedSensor = {"--values", "4660,-10.5,60,0.02", "--baud", "9600"};
inline const QStringList kPinnedValues = {"4660", "-10.50", "60", "0.02"};

// The real window on the QSerialPort control, talking to sensorsim linked as
// ports/COM1 in a program directory of its own, with comm.set "1,9600".
struct LiveWindow {
    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<serial::CommControl> comm;
    RecordingMessages messages;
    std::unique_ptr<ui::FrmMain> w;

    // Starts the sensor and the window; false (with a reason) if either fails.
    bool start(const QStringList& simArgs, QString* why);
    // A new sensor at the same name, as when a cable is plugged back in.
    bool restartSim(const QStringList& simArgs);
    QStringList values() const;
    ~LiveWindow();
};

// Everything the main window shows of its own queries and keeps of its
// line, which the tools and the bus view sharing the line must leave as the
// window alone would.
QStringList windowState(ui::FrmMain& w);

// The operator's pick of an entry of a list.
void pick(ui::ListBox* list, int index);

// Open file descriptors of this process.
int openFileDescriptors();
// CPU seconds this process has used.
double cpuSeconds();
