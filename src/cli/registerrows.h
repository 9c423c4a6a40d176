// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results.h"

#include "commands/registerrows.h"

#include <QByteArrayView>
#include <QDateTime>

namespace cli {

using commands::bitValues;
using commands::readValues;
using commands::registerValues;

// regs read --csv: the header row, and a block's rows (CR LF each): one per
// value, or one with the verdict alone for a read that failed.
//   time,address,function,register,raw,type,value,name,unit,scaled,verdict
QByteArray registerCsvHeader();
QByteArray registerCsvRows(const RegisterBlock& b, const QDateTime& time);

} // namespace cli
