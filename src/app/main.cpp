#include "branding.h"
#include "commands/startup.h"
#include "platform/interrupts.h"
#include "platform/startup.h"
#include "serial/commcontrol.h"
#include "serial/settingslocation.h"
#include "ui/commandline.h"
#include "ui/frmmain.h"
#include "ui/lamps.h"
#include "ui/language.h"
#include "ui/qtmessageboxes.h"
#include "ui/recordpdf.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

int main(int argc, char** argv) {
    platform::prepareEnvironment();
    if (const auto status = ui::answerWithoutWindow(argc, argv, QStringLiteral(SENSORTOOL_VERSION)))
        return *status;
    const bool rendering = ui::rendersWithoutWindow(argc, argv);
    if (rendering && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(branding::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(SENSORTOOL_VERSION));
    const ui::StartOptions options = ui::parseStartOptions(QApplication::arguments());

    const QString programDir = QCoreApplication::applicationDirPath();
    const QString settingsDir =
        serial::findSettingsDirectory(programDir, serial::userConfigDirectory());
    // The language is settled before the first text of a window is made.
    const ui::Language language =
        ui::languageOfThisRun(options.language, settingsDir, QLocale::system());
    const std::unique_ptr<QTranslator> translation = ui::loadTranslation(language);
    if (translation)
        QCoreApplication::installTranslator(translation.get());
    else if (language == ui::Language::English)
        qWarning("sensortool: the English translation is missing; the window stays in Chinese");
    const std::unique_ptr<QTranslator> qtTranslation = ui::loadQtTranslation(language);
    if (qtTranslation)
        QCoreApplication::installTranslator(qtTranslation.get());

    if (!options.recordPdf.isEmpty())
        return ui::renderRecordPdfFile(options.recordJson, options.recordPdf);

    // SIGTERM or Ctrl-C in the terminal that started it close the window as its
    // close button does: the line is closed and its lock file goes with it. The
    // handling is in place before the port can open, and a signal is told on
    // the event loop: one that comes before the loop runs is told at its first
    // turn, with the window shown. One told while the window is not shown yet
    // (in a start-up box's own loop) ends that box and closes the window as
    // soon as it is shown.
    platform::Interrupts interrupts;
    QWidget* shown = nullptr;
    bool closeWhenShown = false;
    QObject::connect(&interrupts, &platform::Interrupts::interrupted, &interrupts, [&] {
        if (shown) {
            shown->close();
            return;
        }
        closeWhenShown = true;
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->reject();
    });

    // ports/ lies with comm.set: beside a portable copy, in the configuration folder of an
    // installed one.
    const serial::PortMap ports(settingsDir);
    // The strip names it once the port fails; the terminal hears it at once.
    if (const std::optional<QString> broken = ports.brokenFolder())
        qWarning("sensortool: %s", qPrintable(*broken));
    // The transport of a line over TCP comes from its module, at the first
    // opening over TCP: a run on a serial port never maps Qt Network.
    serial::CommControl comm(ports, serial::moduleTransports(programDir));
    ui::QtMessageBoxes boxes;
    // The icon goes to the windows with the event loop's first turn, once the
    // main window is mapped (or with a start-up error's box, whose own loop
    // runs it): X takes all five sizes at once, and drawing and sending them
    // before the map put a few milliseconds on the start (bench/README.md).
    QTimer::singleShot(0, [] { QApplication::setWindowIcon(ui::windowIcon()); });
    ui::FrmMain window(comm, boxes, programDir, settingsDir, &ports);
    boxes.setParent(&window);
    ui::addTrendWindow(*window.workbench(), ui::trendModule(ui::trendModulePaths(programDir)));
    window.load();
    if (!options.trafficLog.isEmpty())
        window.workbench()->startTrafficLog(options.trafficLog);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    platform::trimHeapWhileRunning(&window);
    shown = &window;
    if (closeWhenShown)
        QTimer::singleShot(0, &window, &QWidget::close);
    const int status = QApplication::exec();
    // The window goes before the handling does: no signal reaches it from here on.
    shown = nullptr;
    return status;
}
