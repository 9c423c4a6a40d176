// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandset.h"

#include "args.h"
#include "line.h"
#include "output.h"
#include "platform/interrupts.h"
#include "registry.h"
#include "writer.h"

#include "commands/commissioning.h"
#include "serial/outputfile.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace cli {

namespace {

// The command line links no Qt Gui, and drawing text needs a GUI application's fonts, which a
// process that runs as a core application cannot have: the window's program beside this one
// renders the record's JSON, on the offscreen platform, with the window's own page code.
// False with the reason.
bool renderPdf(const Options& options, QString* error) {
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("sensortool.exe");
#else
    const QString program = QStringLiteral("sensortool");
#endif
    QProcess render;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    render.setProcessEnvironment(env);
    render.start(QDir(QCoreApplication::applicationDirPath()).filePath(program),
                 {QStringLiteral("--record-pdf"), options.file, options.pdf});
    if (!render.waitForStarted()) {
        *error = render.errorString();
        return false;
    }
    if (!render.waitForFinished(60000) || render.exitStatus() != QProcess::NormalExit ||
        render.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(render.readAllStandardError()).trimmed();
        *error = said.isEmpty() ? QStringLiteral("%1 ended without writing it").arg(program) : said;
        return false;
    }
    return true;
}

// record FILE: the commissioning record of the station as JSON, and with
// --pdf its printable page.
class RecordCommand final : public Command {
public:
    void positionals(Args& a, Options& o) override {
        o.file = a.positional(Texts::tr("file name"));
    }

    bool option(Args& a, const QString& name, Options& o) override {
        if (name == u"--note")
            o.note = a.value(name);
        else if (name == u"--pdf")
            o.pdf = nonEmpty(name, a.value(name));
        else
            return false;
        return true;
    }

    Exit run(Run& run) override {
        const Options& options = run.options;
        Line& line = *run.line;
        // The record goes out only after four reads: a file that could not be
        // written is found before anything is sent.
        QString error;
        for (const QString& out : {options.file, options.pdf})
            if (!out.isEmpty() && !serial::checkWritableOutput(out, &error)) {
                complain(Texts::tr("cannot write %1: %2").arg(out, error));
                return Exit::Usage;
            }
        commands::CommissioningRecorder recorder(line.exchanger(), line.portName());
        // A record cut short by Ctrl-C, or by a port that went away.
        bool signalled = false;
        const QMetaObject::Connection watch = QObject::connect(
            &run.interrupts, &Interrupts::interrupted, [&signalled] { signalled = true; });
        const commands::CommissioningRecord rec = recorder.gather(options.address, options.note);
        QObject::disconnect(watch);
        if (!commands::writeRecordJson(rec, options.file, &error)) {
            complain(Texts::tr("cannot write %1: %2").arg(options.file, error));
            return Exit::Usage;
        }
        if (!options.pdf.isEmpty() && !renderPdf(options, &error)) {
            complain(Texts::tr("record written to %1, but not the PDF %2: %3")
                         .arg(options.file, options.pdf, error));
            return Exit::Usage;
        }
        run.out.recordWritten({options.address, options.file, rec.complete(), rec.interrupted()});
        if (rec.complete())
            return Exit::Ok;
        if (rec.interrupted() && !signalled) {
            complain(
                Texts::tr("record: the port was lost: %1; not done: %2")
                    .arg(line.comm().lastError(), rec.stepsNotDone().join(QStringLiteral(", "))));
            return Exit::Port;
        }
        if (rec.interrupted()) {
            complain(Texts::tr("record interrupted; not done: %1")
                         .arg(rec.stepsNotDone().join(QStringLiteral(", "))));
            return Exit::NoReply;
        }
        const bool refusal =
            rec.reading.verdict == core::Verdict::Exception ||
            std::any_of(rec.parameters.begin(), rec.parameters.end(),
                        [](const auto& p) { return p.verdict == core::Verdict::Exception; });
        if (refusal) {
            complain(Texts::tr("record: the device refused a read; see the record's verdicts"));
            return Exit::Refused;
        }
        complain(Texts::tr("record: some reads got no valid reply; see the record's verdicts"));
        return Exit::NoReply;
    }
};

} // namespace

const CommandEntry kRecordCommand{
    u"record", QT_TRANSLATE_NOOP("cli", R"(  record FILE [--note TEXT] [--pdf PDF]
                                  write a commissioning record (JSON), and
                                  with --pdf its printable page, as the
                                  window's record writes it
      sensortool-cli --port COM1 --addr 5 record sensor5.json --note "hall 2" --pdf sensor5.pdf
)"),
    []() -> std::unique_ptr<Command> { return std::make_unique<RecordCommand>(); }};

} // namespace cli
