// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner.h"

#include "command.h"
#include "line.h"
#include "output.h"
#include "platform/interrupts.h"
#include "writer.h"

#include <optional>

namespace cli {

Runner::Runner(Options options, QString programDir, Interrupts& interrupts)
    : m_o(std::move(options)), m_programDir(std::move(programDir)), m_interrupts(interrupts) {}

Exit Runner::run(Command& command) {
    const std::unique_ptr<Writer> out = makeWriter(m_o.json);
    Run run{m_o, *out, m_interrupts, m_programDir};
    std::optional<Line> line;
    if (command.usesLine()) {
        line.emplace(m_o, m_programDir);
        if (const Exit rc = line->open(); rc != Exit::Ok)
            return rc;
        QObject::connect(&m_interrupts, &Interrupts::interrupted, &line->exchanger(),
                         &commands::Exchanger::stop);
        run.line = &*line;
    }
    const Exit rc = command.run(run);
    // An output that failed along the way makes a run that otherwise went
    // well fail; a run that failed for another reason keeps its own code.
    if (rc == Exit::Ok && ((line && line->outputFailed()) || Output::failed()))
        return Exit::Output;
    return rc;
}

} // namespace cli
