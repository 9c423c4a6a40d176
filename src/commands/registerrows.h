// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/modbus.h"
#include "core/registernames.h"
#include "core/registervalues.h"

#include <cstdint>
#include <optional>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace commands {

// One value read or written: a register (two for a 32-bit type) or a bit.
struct RegisterValue {
    int address = 0;          // its (first) register or coil
    QList<std::uint16_t> raw; // its words (two for a 32-bit type), or a bit's 0 or 1
    QString value;            // in the type
    std::optional<core::FamilyRegister> family; // the family's meaning of it
};

// A coil's state as typed: 1, 0, on or off.
std::optional<bool> coilState(QStringView text);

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

} // namespace commands
