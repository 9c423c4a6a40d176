// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window as the module sensortool-trend: the real program maps Qt
// Charts and the Qt OpenGL libraries only once the window is opened, finds
// the module beside itself or where it is installed, and tells, without
// falling over, when the module is missing or wrong; in this process, the
// module's window takes the monitor's readings. Likewise the TCP transport
// as the module sensortool-tcp: the program maps Qt Network only for a line
// over TCP, from the module beside itself or where it is installed.
#include "simprocess.h"
#include "ui/trendwindow.h"
#include "ui/workbench.h"
#include "windowfixture.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#if !defined(SENSORTOOL_PATH) || !defined(TREND_MODULE_PATH) || !defined(TREND_MODULE_FROM_BIN) || \
    !defined(NO_FACTORY_MODULE_PATH) || !defined(STRIP_CLICK_HOOK_PATH) ||                         \
    !defined(TCP_MODULE_PATH)
#error "the programs and modules under test must be named"
#endif

namespace {

constexpr int kWaitMs = 20000;
const QString kTrend = QStringLiteral("趋势");
const QString kCannotLoad = QStringLiteral("趋势窗口无法加载：");

// The paths of the files mapped into process `pid`.
QStringList mappedFiles(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            names << QString::fromLocal8Bit(line.mid(slash));
    }
    names.removeDuplicates();
    return names;
}

// Those of `mapped` that are Qt Charts, Qt OpenGL or the trend module.
QStringList chartLibraries(const QStringList& mapped) {
    static const QRegularExpression chart(
        QStringLiteral(R"((libQt6Charts|libQt6OpenGL|libQt6OpenGLWidgets)\.so|sensortool-trend)"));
    return mapped.filter(chart);
}

bool hasLibrary(const QStringList& mapped, const char* name) {
    return !mapped.filter(QRegularExpression(QStringLiteral("/%1\\.so").arg(name))).isEmpty();
}

bool copyTo(const QString& from, const QString& to) {
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to);
}

// Where the program copied to tool keeps comm.set and ports/: in the
// configuration folder of an installed program (under usr/), beside a
// portable one.
QString settingsDirOf(const QString& program, const QString& tool, const QString& configHome) {
    return program.startsWith(u"usr/") ? configHome + QStringLiteral("/sensortool")
                                       : QFileInfo(tool).path();
}

QToolButton* stripButton(ui::FrmMain& w, const QString& text) {
    for (QToolButton* b : w.findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The real program with the strip click hook preloaded.
class HookedProgram {
public:
    bool start(const QString& program, const QString& configHome, QString* why) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STRIP_CLICK_HOOK_PATH));
        env.insert(QStringLiteral("STRIP_CLICK_HOOK_BUTTON"), kTrend);
        env.insert(QStringLiteral("STRIP_CLICK_HOOK_WINDOW"), QStringLiteral("trendWindow"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer build: its runtime wants to be the first library
        // loaded and ends the program when a preloaded one comes before it.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
#endif
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QStringLiteral("--lang"), QStringLiteral("zh")});
        if (!m_process.waitForStarted()) {
            *why = m_process.errorString();
            return false;
        }
        return true;
    }
    ~HookedProgram() {
        m_process.kill();
        m_process.waitForFinished();
    }
    // The hook's lines so far, "hook: " cut off.
    QStringList lines() {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        QStringList found;
        for (const QString& line : m_out.split(u'\n'))
            if (line.startsWith(u"hook: "))
                found << line.mid(6);
        return found;
    }
    void command(const QByteArray& line) {
        m_process.write(line + '\n');
    }
    qint64 pid() const {
        return m_process.processId();
    }
    bool running() const {
        return m_process.state() == QProcess::Running;
    }

private:
    QProcess m_process;
    QString m_out;
};

} // namespace

class TestTrendModule : public QObject {
    Q_OBJECT
private slots:
    void programMapsChartsWithTheWindow_data() {
        QTest::addColumn<QString>("program"); // in the scratch folder
        QTest::addColumn<QString>("module");  // in the scratch folder, or none
        QTest::addColumn<bool>("opens");
        QTest::newRow("module beside the program") << "sensortool"
                                                   << "sensortool-trend.so" << true;
        QTest::newRow("module where it is installed")
            << "usr/bin/sensortool"
            << QStringLiteral("usr/bin/%1/sensortool-trend.so").arg(TREND_MODULE_FROM_BIN) << true;
        QTest::newRow("no module") << "sensortool" << QString() << false;
        QTest::newRow("a module without the factory") << "sensortool"
                                                      << "nofactory:sensortool-trend.so" << false;
    }
    void programMapsChartsWithTheWindow() {
        QFETCH(QString, program);
        QFETCH(QString, module);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tool = dir.filePath(program);
        QVERIFY(copyTo(QStringLiteral(SENSORTOOL_PATH), tool));
        const bool wrongModule = module.startsWith(u"nofactory:");
        QString modulePath;
        if (!module.isEmpty()) {
            modulePath = QDir::cleanPath(dir.filePath(module.section(u':', -1)));
            QVERIFY(copyTo(wrongModule ? QStringLiteral(NO_FACTORY_MODULE_PATH)
                                       : QStringLiteral(TREND_MODULE_PATH),
                           modulePath));
        }
        // A sensor at COM1, as the window is used.
        const QString configHome = dir.filePath(QStringLiteral("config"));
        const QString settingsDir = settingsDirOf(program, tool, configHome);
        QVERIFY(QDir().mkpath(settingsDir));
        std::unique_ptr<SimProcess> sim;
        QString why;
        QVERIFY2(startSimAtCom1(settingsDir, {}, &sim, &why), qPrintable(why));

        HookedProgram run;
        QVERIFY2(run.start(tool, configHome, &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(run.lines().contains(QStringLiteral("ready")) || !run.running(),
                                 kWaitMs);
        QVERIFY2(run.running(), "the program ended before its window was up");
        // The window is up, the Qt it links is mapped, Qt Charts is not.
        const QStringList atStart = mappedFiles(run.pid());
        QVERIFY2(hasLibrary(atStart, "libQt6Widgets"), qPrintable(atStart.join(u'\n')));
        QCOMPARE(chartLibraries(atStart), QStringList{});
        // On a serial port, nor Qt Network.
        QVERIFY(!hasLibrary(atStart, "libQt6Network"));
        QCOMPARE(run.lines(), QStringList{QStringLiteral("ready")});

        run.command("click");
        if (opens) {
            QTRY_VERIFY_WITH_TIMEOUT(run.lines().contains(QStringLiteral("window ui::TrendWindow")),
                                     kWaitMs);
            const QStringList opened = mappedFiles(run.pid());
            for (const char* lib : {"libQt6Charts", "libQt6OpenGLWidgets", "libQt6OpenGL"})
                QVERIFY2(hasLibrary(opened, lib), lib);
            QVERIFY2(opened.contains(modulePath), qPrintable(chartLibraries(opened).join(u' ')));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(run.lines().size() == 2, kWaitMs);
            const QString message = run.lines().at(1);
            QVERIFY2(message.startsWith(QStringLiteral("message ") + kCannotLoad),
                     qPrintable(message));
            // It names the place it tried first, beside the program.
            QVERIFY2(message.contains(QFileInfo(tool).path() + QStringLiteral("/sensortool-trend")),
                     qPrintable(message));
            if (wrongModule)
                QVERIFY2(message.contains(QLatin1String(ui::kTrendModuleFactory)),
                         qPrintable(message));
            // The box closed, the window goes on, and the next press tells again.
            QVERIFY(run.running());
            run.command("click");
            QTRY_VERIFY_WITH_TIMEOUT(run.lines().size() == 3, kWaitMs);
            QCOMPARE(run.lines().at(2), message);
            QVERIFY(run.running());
            // A module without the factory is let go again.
            QCOMPARE(chartLibraries(mappedFiles(run.pid())), QStringList{});
        }
    }

    void programMapsNetworkForALineOverTcp_data() {
        QTest::addColumn<QString>("program"); // in the scratch folder
        QTest::addColumn<QString>("module");  // in the scratch folder, or none
        QTest::newRow("module beside the program") << "sensortool"
                                                   << "sensortool-tcp.so";
        QTest::newRow("module where it is installed")
            << "usr/bin/sensortool"
            << QStringLiteral("usr/bin/%1/sensortool-tcp.so").arg(TREND_MODULE_FROM_BIN);
        QTest::newRow("no module") << "sensortool" << QString();
    }
    void programMapsNetworkForALineOverTcp() {
        QFETCH(QString, program);
        QFETCH(QString, module);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tool = dir.filePath(program);
        QVERIFY(copyTo(QStringLiteral(SENSORTOOL_PATH), tool));
        const QString modulePath = QDir::cleanPath(dir.filePath(module));
        if (!module.isEmpty())
            QVERIFY(copyTo(QStringLiteral(TCP_MODULE_PATH), modulePath));
        // COM1 is a Modbus TCP gateway, opened as the window loads.
        QTcpServer gateway;
        QVERIFY(gateway.listen(QHostAddress::LocalHost));
        const QString configHome = dir.filePath(QStringLiteral("config"));
        const QString settingsDir = settingsDirOf(program, tool, configHome);
        QFile entry(settingsDir + QStringLiteral("/ports/COM1"));
        QFile commSet(settingsDir + QStringLiteral("/comm.set"));
        QVERIFY(QDir().mkpath(settingsDir + QStringLiteral("/ports")));
        QVERIFY(entry.open(QIODevice::WriteOnly) && commSet.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("tcp://127.0.0.1:%1\n").arg(gateway.serverPort()).toUtf8());
        commSet.write("1,9600\r\n");
        entry.close();
        commSet.close();

        HookedProgram run;
        QString why;
        QVERIFY2(run.start(tool, configHome, &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(run.lines().contains(QStringLiteral("ready")) || !run.running(),
                                 kWaitMs);
        QVERIFY2(run.running(), "the program ended before its window was up");
        if (module.isEmpty()) {
            // The port does not open; the window is up without Qt Network.
            const QStringList mapped = mappedFiles(run.pid());
            QVERIFY(!hasLibrary(mapped, "libQt6Network"));
            QVERIFY(mapped.filter(QStringLiteral("sensortool-tcp")).isEmpty());
            QVERIFY(!gateway.hasPendingConnections());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(gateway.hasPendingConnections(), kWaitMs);
        const QStringList mapped = mappedFiles(run.pid());
        QVERIFY(hasLibrary(mapped, "libQt6Network"));
        QVERIFY2(mapped.contains(modulePath), qPrintable(modulePath));
        QVERIFY(run.running());
    }

    void missingModuleIsTold_data() {
        QTest::addColumn<QString>("content"); // of the file in the module's place
        QTest::addColumn<QString>("reason");  // in the message
        QTest::newRow("no file") << QString() << "sensortool-trend.so";
        QTest::newRow("not a library") << "not an ELF file"
                                       << "sensortool-trend.so";
        QTest::newRow("no factory") << "nofactory" << ui::kTrendModuleFactory;
    }
    void missingModuleIsTold() {
        QFETCH(QString, content);
        QFETCH(QString, reason);
        WindowFixture f;
        ui::Workbench& bench = *f.w->workbench();
        const QString path = f.dir.filePath(QStringLiteral("sensortool-trend.so"));
        if (content == u"nofactory") {
            QVERIFY(QFile::copy(QStringLiteral(NO_FACTORY_MODULE_PATH), path));
        } else if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        }
        ui::addTrendWindow(bench, ui::trendModule({path}));
        f.w->show();
        QApplication::setActiveWindow(f.w.get());
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        QToolButton* button = stripButton(*f.w, kTrend);
        QVERIFY(button);

        button->click();
        QCOMPARE(f.messages.boxes.size(), 1);
        const RecordingMessages::Box box = f.messages.boxes.first();
        QVERIFY2(box.text.startsWith(kCannotLoad), qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        QCOMPARE(box.icon, commands::MessageIcon::Warning);
        QVERIFY(!bench.window(kTrend));
        // Pressed again, it tries again and tells again.
        QTest::keyClick(f.w.get(), Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(f.messages.boxes.size(), 2);
        QCOMPARE(f.messages.boxes.last().text, box.text);
        QVERIFY(!bench.window(kTrend));
        // The other windows of the strip still open.
        stripButton(*f.w, QStringLiteral("通信监视"))->click();
        QVERIFY(bench.window(QStringLiteral("通信监视")));
        QVERIFY(bench.window(QStringLiteral("通信监视"))->isVisible());
    }

    void moduleWindowTakesTheReadings() {
        WindowFixture f;
        ui::Workbench& bench = *f.w->workbench();
        ui::addTrendWindow(bench, ui::trendModule({f.dir.filePath(QStringLiteral("none.so")),
                                                   QStringLiteral(TREND_MODULE_PATH)}));
        f.w->show();
        stripButton(*f.w, kTrend)->click();
        QCOMPARE(f.messages.texts(), QStringList{});
        QWidget* trend = bench.window(kTrend);
        QVERIFY(trend);
        QCOMPARE(trend->metaObject()->className(), "ui::TrendWindow");
        QVERIFY(QTest::qWaitForWindowExposed(trend));

        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 3; ++i) {
            core::Reading r;
            r.time = QDateTime::fromMSecsSinceEpoch(t0 + i * 1000);
            r.address = 1;
            r.values = {QString::number(1000 + i), QStringLiteral("20.5"), QStringLiteral("40"),
                        QStringLiteral("1.5")};
            emit bench.monitor.reading(r, nullptr);
        }
        // The chart on the window's view (its QChart is an item of the view's
        // scene, not a child of the window) draws the illuminance line: its
        // colour inside the plot, away from the axes at its edges.
        auto* view = trend->findChild<QGraphicsView*>(QStringLiteral("chartView"));
        QVERIFY(view);
        QChart* chart = nullptr;
        for (QGraphicsItem* item : view->scene()->items())
            if (QGraphicsObject* object = item->toGraphicsObject(); object && !chart)
                chart = qobject_cast<QChart*>(object);
        QVERIFY(chart);
        const auto illuminanceDrawn = [&] {
            const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect plot =
                view->mapFromScene(chart->mapToScene(chart->plotArea())).boundingRect();
            const QRgb colour = qRgb(0xC0, 0x80, 0x00);
            for (int y = plot.top() + 4; y < plot.bottom() - 4; ++y)
                for (int x = plot.left() + 4; x < plot.right() - 4; ++x)
                    if (image.pixel(x, y) == colour)
                        return true;
            return false;
        };
        QTRY_VERIFY(illuminanceDrawn());

        // Closed and opened again: the same window; the module is not loaded twice.
        trend->close();
        stripButton(*f.w, kTrend)->click();
        QCOMPARE(bench.window(kTrend), trend);
        QVERIFY(trend->isVisible());
    }
};

QTEST_MAIN(TestTrendModule)
#include "tst_trendmodule.moc"
