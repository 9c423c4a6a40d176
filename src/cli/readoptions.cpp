// SPDX-License-Identifier: GPL-3.0-or-later
#include "readoptions.h"

#include "args.h"
#include "language.h"

#include "core/numbers.h"

namespace cli {

bool MeasurementReadOptions::option(Args& a, const QString& name) {
    if (name == u"--function")
        m_bus.function = a.value(name);
    else if (name == u"--start")
        m_bus.start = a.value(name);
    else if (name == u"--length")
        m_bus.count = a.value(name);
    else
        return false;
    return true;
}

void MeasurementReadOptions::check(const Options& global) {
    m_bus.station = stationFields(global).station;
    // What the fields give on the line; the checks below refuse fields that
    // give no byte before anything is sent.
    m_read = commands::measurementReadOf(m_bus);
    refuseIf(commands::refuseMeasurementRead(m_bus), QStringLiteral("read"),
             Texts::tr("--function 3 or 4, --start 0 to 255, "
                       "--length 1 to 24"));
    if (const auto fn = core::straightByte(m_bus.function); fn != 3 && fn != 4)
        fail(Texts::tr("--function: '%1' is neither 3 nor 4").arg(m_bus.function));
}

core::Frame MeasurementReadOptions::frame(int station) const {
    core::MeasurementRead read = m_read;
    read.station = static_cast<std::uint8_t>(station);
    return core::measurementReadBytes(read);
}

} // namespace cli
