// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QFileInfo>
#include <QProcess>

namespace cli {

namespace {

// The command line links no Qt Gui, and drawing text needs a GUI application's fonts, which a
// process that runs as a core application cannot have: the window's program beside this one
// renders the record's JSON, on the offscreen platform, with the window's own page code.
// False with the reason.
bool renderPdf(const QString& file, const QString& pdf, QString* error) {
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
                 {QStringLiteral("--record-pdf"), file, pdf});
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
    void positionals(Args& a) override { m_file = a.positional(Texts::tr("file name")); }

    bool option(Args& a, const QString& name) override {
        if (name == u"--note")
            m_note = a.value(name);
        else if (name == u"--pdf")
            m_pdf = nonEmpty(name, a.value(name));
        else
            return false;
        return true;
    }

    core::Task<Exit> run(Run& run) override {
        Line& line = *run.line;
        // The record goes out only after four reads: a file that could not be
        // written is found before anything is sent.
        QString error;
        for (const QString& out : {m_file, m_pdf})
            if (!out.isEmpty() && !serial::checkWritableOutput(out, &error)) {
                complain(Texts::tr("cannot write %1: %2").arg(out, error));
                co_return Exit::Usage;
            }
        commands::CommissioningRecorder recorder(line.exchanger(), line.monitor(), line.portName());
        // A record cut short by Ctrl-C, or by a port that went away.
        bool signalled = false;
        const QMetaObject::Connection watch = QObject::connect(
            &run.interrupts, &Interrupts::interrupted, [&signalled] { signalled = true; });
        commands::CommissioningRecord rec = co_await recorder.gather(run.options.address, m_note);
        QObject::disconnect(watch);
        commands::applyJournal(rec, commands::readJournal(line.settingsDir()));
        if (!commands::writeRecordJson(rec, m_file, &error)) {
            complain(Texts::tr("cannot write %1: %2").arg(m_file, error));
            co_return Exit::Usage;
        }
        core::JournalEntry entry = line.journalEntry(core::JournalKind::Record, rec.address);
        entry.file = QFileInfo(m_file).absoluteFilePath();
        line.journal(entry);
        if (!m_pdf.isEmpty() && !renderPdf(m_file, m_pdf, &error)) {
            complain(Texts::tr("record written to %1, but not the PDF %2: %3")
                         .arg(m_file, m_pdf, error));
            co_return Exit::Usage;
        }
        run.out.write(
            RecordWritten{run.options.address, m_file, rec.complete(), rec.interrupted()});
        if (rec.complete())
            co_return Exit::Ok;
        if (rec.interrupted() && !signalled) {
            complain(
                Texts::tr("record: the port was lost: %1; not done: %2")
                    .arg(line.comm().lastError(), rec.stepsNotDone().join(QStringLiteral(", "))));
            co_return Exit::Port;
        }
        if (rec.interrupted()) {
            complain(Texts::tr("record interrupted; not done: %1")
                         .arg(rec.stepsNotDone().join(QStringLiteral(", "))));
            co_return Exit::NoReply;
        }
        const bool refusal =
            rec.reading.verdict == core::Verdict::Exception ||
            std::any_of(rec.parameters.begin(), rec.parameters.end(),
                        [](const auto& p) { return p.verdict == core::Verdict::Exception; });
        if (refusal) {
            complain(Texts::tr("record: the device refused a read; see the record's verdicts"));
            co_return Exit::Refused;
        }
        complain(Texts::tr("record: some reads got no valid reply; see the record's verdicts"));
        co_return Exit::NoReply;
    }

private:
    QString m_file; // the record's JSON
    QString m_note;
    QString m_pdf; // --pdf: the PDF beside the JSON
};

} // namespace

extern const CommandEntry kRecordCommand{
    u"record", QT_TRANSLATE_NOOP("cli", R"(  record FILE [--note TEXT] [--pdf PDF]
                                  write a commissioning record (JSON), and
                                  with --pdf its printable page, as the
                                  window's record writes it
      sensortool-cli --port COM1 --addr 5 record sensor5.json --note "hall 2" --pdf sensor5.pdf
)"),
    makeCommand<RecordCommand>};

} // namespace cli
