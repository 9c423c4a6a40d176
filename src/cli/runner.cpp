// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner.h"

#include "command.h"
#include "line.h"
#include "output.h"
#include "platform/interrupts.h"
#include "writer.h"

#include <optional>
#include <QCoreApplication>

namespace cli {

Runner::Runner(Options options, QString programDir, Interrupts& interrupts)
    : m_o(std::move(options)), m_programDir(std::move(programDir)), m_interrupts(interrupts) {}

Exit Runner::exec(Command& command) {
    Writer out(m_o.json);
    Run run{m_o, out, m_interrupts, m_programDir};
    // The line outlives the command's task, which ends inside the line's own
    // signals (an exchange closed, a pause's timer): the end must not
    // destroy what is still on the stack below it.
    std::optional<Line> line;
    if (command.usesLine()) {
        line.emplace(m_o, m_programDir);
        if (const Exit rc = line->open(); rc != Exit::Ok)
            return rc;
        QObject::connect(&m_interrupts, &Interrupts::interrupted, &line->exchanger(),
                         &commands::Exchanger::stop);
        run.line = &*line;
    }
    core::Task<Exit> task = runCommand(command, run);
    std::optional<Exit> ended;
    task.start([&ended](Exit rc) {
        ended = rc;
        QCoreApplication::exit(static_cast<int>(rc));
    });
    // A run that ended before waiting for anything (a refused port, the
    // port list) needs no event loop; only the task's end ends the loop, and
    // should anything else quit it, it runs on until the task has ended.
    while (!ended)
        QCoreApplication::exec();
    return *ended;
}

core::Task<Exit> Runner::runCommand(Command& command, Run& run) {
    const Exit rc = co_await command.run(run);
    // An output that failed along the way makes a run that otherwise went
    // well fail; a run that failed for another reason keeps its own code.
    if (rc == Exit::Ok && ((run.line && run.line->outputFailed()) || Output::failed()))
        co_return Exit::Output;
    co_return rc;
}

} // namespace cli
