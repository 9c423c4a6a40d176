// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/commissioning.h"

#include <QString>

namespace ui {

// Writes a commissioning record as one printable A4 page: the station, the
// parameters read back, the reading with units, the exchange statistics, the
// operator's note and a line to sign. Chinese text, in the CJK faces that
// scripts/setup installs. False, with the reason, when the file cannot be
// written.
bool writeRecordPdf(const commands::CommissioningRecord& record, const QString& path,
                    QString* error);

} // namespace ui
