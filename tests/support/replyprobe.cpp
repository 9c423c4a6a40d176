// SPDX-License-Identifier: GPL-3.0-or-later
#include "replyprobe.h"

#include "control.h"
#include "hexbytes.h"
#include "windowfixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// fieldTexts() lists the value boxes before the parameter boxes because of this order, and
// decoded() finds parameter i at index values + i.
const char* const kBoxes[] = {"txtValue", "txtsetValue"};

} // namespace

// m_w has to be set before fieldTexts() runs, as that reads the window through it; the order of
// the members in the class ensures this.
ReplyProbe::ReplyProbe(const ui::FrmMain& w) : m_w(w), m_before(fieldTexts()) {
    const QString address = control<QLineEdit>(w, "txtSetID", 0)->text();
    const QString value = control<QLineEdit>(w, "txtValue", 0)->text();
    const QList<QLineEdit*> parameters = controls<QLineEdit>(w, "txtsetValue");
    for (int a = 42; a < 256; ++a) {
        m_block = hexBytes("01 06 01") + char(a);
        // Byte 4, the first checksum byte, becomes the register's low half, so the checksum must
        // be in place before reg is computed. For a = 42 reg lies between 10752 and 11007.
        core::appendCrc(m_block);
        // The register at byte 3 as a measurement's first box, and as each
        // parameter, would show it.
        const int reg = (a << 8) | quint8(m_block[4]);
        const QString whole = QString::number(reg);
        // Parameter 0 is shown in ten-thousandths with four decimals: 10752 gives "1.0752", and
        // the padding turns 10005 into "1.0005".
        const QString scaled =
            QStringLiteral("%1.%2").arg(reg / 10000).arg(reg % 10000, 4, 10, QChar(u'0'));
        if (QString::number(a) != address && whole != value && scaled != parameters[0]->text() &&
            whole != parameters[1]->text() && whole != parameters[2]->text())
            break;
    }
}

QStringList ReplyProbe::fieldTexts() const {
    QStringList texts;
    for (const char* name : kBoxes)
        for (const QLineEdit* box : controls<QLineEdit>(m_w, name))
            texts << box->text();
    texts << control<QLineEdit>(m_w, "txtSetID", 0)->text();
    return texts;
}

void ReplyProbe::deliver(FakeSerialControl& comm) const {
    const QByteArray& bytes = m_block;
    // Worked out before the delivery, since a handler run by it may empty the buffer or change the
    // threshold. With six bytes on an empty buffer, a threshold of 6 raises the event by itself,
    // while 13 or 0 leaves it to be raised here.
    const bool raised =
        comm.threshold() > 0 && comm.buffered().size() + bytes.size() >= comm.threshold();
    const bool open = comm.portOpen();
    comm.deliver(bytes);
    if (open && !raised)
        comm.raiseEvent(serial::kEvReceive);
}

QString ReplyProbe::decoded() const {
    const QStringList now = fieldTexts();
    const qsizetype values = controls<QLineEdit>(m_w, "txtValue").size();
    const qsizetype parameters = controls<QLineEdit>(m_w, "txtsetValue").size();
    QStringList filled;
    for (qsizetype i = 0; i < values; ++i)
        if (now[i] != m_before[i]) {
            // Several changed value boxes still count as one measurement.
            filled << QStringLiteral("measurement");
            break;
        }
    for (qsizetype i = 0; i < parameters; ++i)
        if (now[values + i] != m_before[values + i])
            filled << QStringLiteral("parameter %1").arg(i);
    if (now.last() != m_before.last())
        filled << QStringLiteral("address");
    return filled.isEmpty() ? QStringLiteral("nothing") : filled.join(u'+');
}

QString nextBlockDecodedAs(WindowFixture& f) {
    // Leftover bytes would shift the probe's block away from byte 0, where the decoding starts
    // counting.
    f.comm.setInBufferCount(0);
    const ReplyProbe probe(*f.w);
    probe.deliver(f.comm);
    return probe.decoded();
}

QStringList uploadFills(WindowFixture& f) {
    const QList<QLineEdit*> boxes = controls<QLineEdit>(*f.w, "txtValue");
    for (QLineEdit* box : boxes)
        box->setText(QStringLiteral("-"));
    QPushButton* listen = control<QPushButton>(*f.w, "Command1");
    // click() does nothing on a disabled button, so it is enabled for the press and then put back
    // as it was.
    const bool enabled = listen->isEnabled();
    listen->setEnabled(true); // created disabled; its handler still works
    listen->click();
    listen->setEnabled(enabled);
    f.comm.deliver(hexBytes("01 03 06 00 64 09 E2 13 88 AB CD"));
    QStringList texts;
    for (const QLineEdit* box : boxes)
        texts << box->text();
    return texts;
}
