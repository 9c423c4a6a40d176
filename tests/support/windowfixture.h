#pragma once

#include "fakeserial.h"
#include "recordingmessages.h"
#include "ui/frmmain.h"

#include <memory>
#include <QTemporaryDir>

// A fresh window on a fake serial control and recorded message boxes, with a
// program directory of its own.
struct WindowFixture {
    QTemporaryDir dir;
    FakeSerialControl comm;
    RecordingMessages messages;
    std::unique_ptr<ui::FrmMain> w;

    WindowFixture() : w(std::make_unique<ui::FrmMain>(comm, messages, dir.path(), dir.path())) {}

    void writeSettings(const QByteArray& content);
    // Writes comm.set with port and rate, runs start-up and forgets its messages.
    void startWith(int port, int rate);
    // Settings file content now on disk.
    QByteArray settingsOnDisk() const;
};
