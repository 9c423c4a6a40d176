// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results.h"

#include <QByteArrayView>
#include <QDateTime>

namespace cli {

// The values of registers read or written by function f from `start`, in the
// type: each with the family's meaning of its register where a 16-bit value
// has one.
QList<RegisterValue> registerValues(core::Function f, int start, const QList<std::uint16_t>& words,
                                    core::ValueType t, core::WordOrder o);
// The bits read or written from `start`.
QList<RegisterValue> bitValues(int start, const QList<bool>& bits);
// The values of a well-formed reply to a read (functions 1 to 4; none for any
// other request): the bits, or the registers in the type.
QList<RegisterValue> readValues(QByteArrayView request, QByteArrayView reply, core::ValueType t,
                                core::WordOrder o);

// regs read --csv: the header row, and a block's rows (CR LF each): one per
// value, or one with the verdict alone for a read that failed.
//   time,address,function,register,raw,type,value,name,unit,scaled,verdict
QByteArray registerCsvHeader();
QByteArray registerCsvRows(const RegisterBlock& b, const QDateTime& time);

} // namespace cli
