/*
 * Runs the main window against a simulated sensor process and gives tests the means to compare and
 * measure it. start() brings up the sensor first, then the serial control over the same directory,
 * then the window, whose load() has to leave the port open. windowState() flattens what is shown
 * and kept into strings, so two snapshots can be compared as lists.
 */
#include "livewindow.h"
#include "control.h"

#include "commands/session.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <sys/resource.h>

bool LiveWindow::start(const QStringList& simArgs, QString* why) {
    if (!startSimAtCom1(dir.path(), simArgs, &sim, why))
        return false;
    comm = std::make_unique<serial::CommControl>(serial::PortMap(dir.path()));
    w = std::make_unique<ui::FrmMain>(*comm, messages, dir.path(), dir.path());
    w->load();
    if (!comm->portOpen()) {
        *why = comm->lastError();
        return false;
    }
    return true;
}

bool LiveWindow::restartSim(const QStringList& simArgs) {
    // The old process has to go first, since both use port 1 in the same directory.
    sim.reset();
    sim = std::make_unique<SimProcess>(dir.path(), 1, simArgs);
    return sim->isRunning();
}

QStringList LiveWindow::values() const {
    QStringList v;
    for (QLineEdit* box : controls<QLineEdit>(*w, "txtValue"))
        v << box->text();
    return v;
}

LiveWindow::~LiveWindow() {
    w.reset();
    comm.reset();
    sim.reset();
}

QStringList windowState(ui::FrmMain& w) {
    QStringList s;
    for (QLineEdit* box : controls<QLineEdit>(w, "txtValue"))
        s << box->text() << ui::FrmMain::textColor(box).name();
    s << control<QLabel>(w, "lblErrCounter")->text() << control<QLabel>(w, "lblCounter")->text()
      << control<QPlainTextEdit>(w, "txtState")->toPlainText()
      << control<QLineEdit>(w, "txtCommand")->text()
      << control<QLineEdit>(w, "txtStationID")->text()
      << control<QLineEdit>(w, "txtSetID", 0)->text()
      << control<QLineEdit>(w, "txtSetID", 1)->text()
      << w.frontImage()->objectName()
      // How the window reads its next block. Against a live sensor no block
      // reaches the window unasked, so the state itself stands for it here.
      << QString::number(int(w.session().RecKind)) << QString::number(w.session().RecLength)
      << QString::number(w.session().MSComm1.rThreshold());
    return s;
}

void pick(ui::ListBox* list, int index) {
    // The index is set first, so whoever handles activated already finds the list on the new
    // entry.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

int openFileDescriptors() {
    return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time added up: 1 s 250000 us and 0 s 500000 us give 1.75.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
