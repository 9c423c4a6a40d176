// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fakeserial.h"
#include "ui/frmmain.h"

#include <QByteArray>
#include <QStringList>

struct WindowFixture;

// How the window decodes the next block it receives, told by the fields the
// block fills. The block is an address change's answer, 01 06 01 AA and its
// checksum, whose register at byte 3 every kind of reply reads into a field
// of its own; the address AA (from 42 on) is one whose texts no field
// shows yet, so that whichever field it fills changes.
class ReplyProbe {
public:
    // Takes the fields' texts as they stand.
    explicit ReplyProbe(const ui::FrmMain& w);
    // Hands the block to the line behind what is buffered. The receive event
    // comes as the line raises it at the armed threshold, or is raised for
    // the block when the threshold wants more, so that the decoding alone
    // shows. On a closed port nothing arrives.
    void deliver(FakeSerialControl& comm) const;
    // "measurement" (a value box filled), "parameter N" (the box of
    // parameter N), "address" (the address boxes), or "nothing".
    QString decoded() const;

    QByteArray block() const { return m_block; }

private:
    QStringList fieldTexts() const;

    const ui::FrmMain& m_w;
    QStringList m_before;
    QByteArray m_block;
};

// The probe on an empty receive buffer: what the window makes of the next
// block that arrives now.
QString nextBlockDecodedAs(WindowFixture& f);

// The value boxes an upload frame (01 03 06 00 64 09 E2 13 88 AB CD) fills
// when it is heard through 主动上传模式 (Command1, enabled for it) right now;
// a box it leaves keeps "-". The reply length the window expects shows in
// how many register pairs it reads: none for 5 bytes or less, one for 6 or
// 7, three for 11, four for 13 and more.
QStringList uploadFills(WindowFixture& f);
