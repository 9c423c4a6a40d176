// SPDX-License-Identifier: GPL-3.0-or-later
// The registers window in the real window, on sensorsim over a pty: a read
// of the family's registers 0 to 6 named with their scaled values, a poll
// stopped from the window, a value edited in the table written only once
// the question naming station, register and value is answered yes, and a
// raw frame shown with its CRC and its reply judged. Every exchange goes
// through the line's one engine, as the monitor sees.
#include "commands/monitor.h"
#include "commands/registermaster.h"
#include "livewindow.h"
#include "ui/registerswindow.h"
#include "ui/workbench.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

} // namespace

class TestRegistersWindow : public QObject {
    Q_OBJECT

    LiveWindow m_live;
    ui::RegistersWindow* m_regs = nullptr;

    ui::Workbench& bench() { return *m_live.w->workbench(); }
    QString cell(int row, int column) const { return m_regs->table()->item(row, column)->text(); }
    // Reads registers 0 to 6 of station 1 once and waits for the table.
    bool readFamily() {
        QSignalSpy exchanged(&bench().registers, &commands::RegisterMaster::exchanged);
        m_regs->startBox()->setText("0");
        m_regs->countBox()->setValue(7);
        m_regs->readButton()->click();
        return (exchanged.wait(kWaitMs) || exchanged.size() == 1) &&
               m_regs->table()->rowCount() == 7;
    }

private slots:
    void initTestCase() {
        QString why;
        QVERIFY2(m_live.start(kPinnedSensor, &why), qPrintable(why));
        m_live.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_live.w.get()));
        QTest::keyClick(m_live.w.get(), Qt::Key_G, Qt::ControlModifier);
        m_regs = qobject_cast<ui::RegistersWindow*>(bench().registersWindow());
        QVERIFY(m_regs);
        QTRY_VERIFY(m_regs->isVisible());
        QCOMPARE(m_regs->accessibleName(), QString("寄存器"));
    }

    // Registers 0 to 6 carry the family's names, units and scaled values
    // beside the raw word; the read went through the engine the monitor watches.
    void readNamesTheFamilysRegisters() {
        QSignalSpy closed(&bench().monitor, &commands::Monitor::exchangeClosed);
        QVERIFY(readFamily());
        QCOMPARE(closed.size(), 1);
        const auto r = closed.first().first().value<core::ExchangeResult>();
        QCOMPARE(r.request.toHex(' '), QByteArray("01 03 00 00 00 07 04 08"));
        const QStringList names = {"illuminance",    "temperature",         "humidity",
                                   "wind",           "scaling_coefficient", "communication_mode",
                                   "upload_interval"};
        for (int row = 0; row < 7; ++row) {
            QCOMPARE(cell(row, ui::RegistersWindow::Address), QString::number(row));
            QCOMPARE(cell(row, ui::RegistersWindow::Name), names[row]);
        }
        QCOMPARE(cell(0, ui::RegistersWindow::Raw), QString("0x1234"));
        QCOMPARE(cell(0, ui::RegistersWindow::Value), QString("4660"));
        QCOMPARE(cell(0, ui::RegistersWindow::Scaled), QString("4660"));
        QCOMPARE(cell(0, ui::RegistersWindow::Unit), QString("LX"));
        QCOMPARE(cell(4, ui::RegistersWindow::Scaled), QString("1.0000"));
        QVERIFY2(m_regs->stateLabel()->text().contains("正常"),
                 qPrintable(m_regs->stateLabel()->text()));
    }

    // A poll reads again and again until the window's stop.
    void pollStopsAtStop() {
        m_regs->intervalBox()->setValue(50);
        QSignalSpy exchanged(&bench().registers, &commands::RegisterMaster::exchanged);
        m_regs->pollButton()->click();
        QVERIFY(bench().registers.polling());
        QVERIFY(!m_regs->readButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(exchanged.size() >= 3, kWaitMs);
        m_regs->stopButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!bench().registers.busy(), kWaitMs);
        QTRY_VERIFY(m_regs->readButton()->isEnabled());
        QVERIFY(!m_regs->stopButton()->isEnabled());
        for (const QList<QVariant>& e : exchanged)
            QVERIFY(e.first().value<commands::RegisterExchange>().outcome.ok());
    }

    // A value edited in the table asks first, naming station, register and
    // value; refused, nothing goes out and the table keeps what was read.
    void writeRefusedSendsNothing() {
        QVERIFY(readFamily());
        m_live.messages.boxes.clear();
        m_live.messages.answer = commands::Answer::No;
        QSignalSpy closed(&bench().monitor, &commands::Monitor::exchangeClosed);
        m_regs->table()->item(6, ui::RegistersWindow::Value)->setText("30");
        QCOMPARE(m_live.messages.boxes.size(), 1);
        QVERIFY(m_live.messages.boxes[0].question);
        QCOMPARE(m_live.messages.boxes[0].text, QString("向站号 1 的寄存器 6 写入 30？"));
        QVERIFY(!bench().registers.busy());
        QCOMPARE(cell(6, ui::RegistersWindow::Value), QString("1"));
        // A read after it is the next exchange on the line: the refusal sent none.
        QVERIFY(readFamily());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().value<core::ExchangeResult>().request.left(2),
                 QByteArray("\x01\x03", 2));
    }

    // Answered yes, the value goes out with function 6 and the reply is
    // judged: the simulated sensor takes writes at its write registers only,
    // so register 6 is refused with exception 02, which the window names.
    void writeConfirmedGoesOut() {
        QVERIFY(readFamily());
        m_live.messages.boxes.clear();
        m_live.messages.answer = commands::Answer::Yes;
        QSignalSpy closed(&bench().monitor, &commands::Monitor::exchangeClosed);
        m_regs->table()->item(6, ui::RegistersWindow::Value)->setText("30");
        QCOMPARE(m_live.messages.boxes.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(closed.size() == 1, kWaitMs);
        const auto r = closed.first().first().value<core::ExchangeResult>();
        QCOMPARE(r.request.left(6), QByteArray::fromHex("01 06 00 06 00 1E"));
        QTRY_VERIFY_WITH_TIMEOUT(m_regs->stateLabel()->text().contains("illegal data address"),
                                 kWaitMs);
        QVERIFY(m_regs->stateLabel()->text().startsWith("写入"));
        m_live.messages.answer = commands::Answer::No;
    }

    // The raw field shows the frame with the CRC it appends, and the reply
    // with its verdict once sent.
    void rawFrameShowsItsCrc() {
        m_regs->rawBox()->setText("01 03 00 00 00 02");
        QCOMPARE(m_regs->rawFrameLabel()->text(),
                 QString("发送：01 03 00 00 00 02 C4 0B（CRC C4 0B）"));
        QVERIFY(m_regs->sendButton()->isEnabled());
        m_regs->sendButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_regs->rawReplyLabel()->text().isEmpty(), kWaitMs);
        const QString reply = m_regs->rawReplyLabel()->text();
        QVERIFY2(reply.contains("01 03 04 12 34") && reply.contains("正常"), qPrintable(reply));
        m_regs->rawBox()->setText("01 0");
        QVERIFY(!m_regs->sendButton()->isEnabled());
    }

    void cleanupTestCase() { m_live.w->close(); }
};

QTEST_MAIN(TestRegistersWindow)
#include "tst_registerswindow.moc"
