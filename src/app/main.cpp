#include "branding.h"
#include "commands/startup.h"
#include "serial/clock.h"
#include "serial/portcontrol.h"
#include "serial/settingslocation.h"
#include "ui/commandline.h"
#include "ui/frmmain.h"
#include "ui/lamps.h"
#include "ui/language.h"
#include "ui/qtmessageboxes.h"
#include "ui/recordpdf.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"

#include <fontconfig/fontconfig.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <thread>

namespace {

// Fontconfig reads and parses its configuration (dozens of XML files) the
// first time a font is looked up. This does that on a thread of its own while
// the application connects to the display; wait() is called before the first
// font is made. Fontconfig's initialisation is thread-safe. Held in a static,
// so that an exit on the way (--help, a bad option) still waits for it.
class FontconfigWarmUp {
public:
    FontconfigWarmUp() : m_thread([] { FcInit(); }) {}
    ~FontconfigWarmUp() { wait(); }
    FontconfigWarmUp(const FontconfigWarmUp&) = delete;
    FontconfigWarmUp& operator=(const FontconfigWarmUp&) = delete;
    void wait() {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

// glibc keeps the heap that is freed for later allocations, and gives back
// to the system only a free end of it: what the start leaves freed (the
// fonts' configuration parsed, the first paint's buffers) and the holes that
// polling leaves (a squeezed history chunk, replaced texts and images) stay
// counted as the program's memory. malloc_trim returns the free pages inside
// the heap too: once on the event loop's first turn after the window is
// shown, and then every kTrimEveryExchanges exchanges (some 0.2 ms of work
// every ~13 s at 50 ms).
void giveBackFreedHeap(const commands::Monitor& monitor) {
#ifdef __GLIBC__
    constexpr int kTrimEveryExchanges = 256;
    QTimer::singleShot(0, [] { malloc_trim(0); });
    QObject::connect(&monitor, &commands::Monitor::exchangeClosed, [count = 0]() mutable {
        if (++count < kTrimEveryExchanges)
            return;
        count = 0;
        malloc_trim(0);
    });
#else
    Q_UNUSED(monitor);
#endif
}

} // namespace

int main(int argc, char** argv) {
    serial::nameLocalZone();
    if (const auto status = ui::answerWithoutWindow(argc, argv, QStringLiteral(SENSORTOOL_VERSION)))
        return *status;
    const bool rendering = ui::rendersWithoutWindow(argc, argv);
    if (rendering && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static FontconfigWarmUp fontconfig;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(branding::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(SENSORTOOL_VERSION));
    const ui::StartOptions options = ui::parseStartOptions(QApplication::arguments());
    QApplication::setWindowIcon(ui::windowIcon());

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

    fontconfig.wait();
    if (!options.recordPdf.isEmpty())
        return ui::renderRecordPdfFile(options.recordJson, options.recordPdf);

    // ports/ lies with comm.set: beside a portable copy, in the configuration folder of an
    // installed one.
    const serial::PortMap ports(settingsDir);
    serial::PortControl comm(ports);
    ui::QtMessageBoxes boxes;
    ui::FrmMain window(comm, boxes, programDir, settingsDir);
    boxes.setParent(&window);
    window.session.setPortMap(&ports);
    ui::addTrendWindow(*window.workbench, ui::trendModule(ui::trendModulePaths(programDir)));
    window.load();
    if (!options.trafficLog.isEmpty())
        window.workbench->startTrafficLog(options.trafficLog);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    giveBackFreedHeap(window.workbench->monitor);
    return QApplication::exec();
}
