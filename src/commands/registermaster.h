// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchanger.h"
#include "registerrows.h"

#include "core/task.h"

#include <optional>
#include <QObject>

namespace commands {

// A read of any registers (functions 3 and 4) or bits (1 and 2) of a
// station, in a type and word order (bits: ValueType::Bits).
struct RegisterRead {
    int station = 1;
    core::Function function = core::Function::ReadHoldingRegisters;
    int start = 0;
    int count = 1;
    core::ValueType type = core::ValueType::U16;
    core::WordOrder order = core::WordOrder::Big;
};

// The write of a value typed for register or coil `address` of what `read`
// reads, closed by its CRC: a coil (function 1) with 5, one register with 6,
// a 32-bit value with 16. Nothing for a read of inputs (2 and 4), which are
// not written, or a text the type does not take.
std::optional<QByteArray> writeRequestFor(const RegisterRead& read, int address,
                                          const QString& text);

// Bytes typed in hexadecimal, two digits each, blanks between them or not:
// "01 03 00 00 00 04". Nothing for any other text, or an empty one.
std::optional<QByteArray> hexBytes(const QString& text);

// What an exchange of the registers window was.
enum class RegisterOperation { Read, Write, Raw };

// One exchange and the values it read (a read's, or a raw read's in u16).
struct RegisterExchange {
    RegisterOperation operation = RegisterOperation::Read;
    ExchangeOutcome outcome;
    QList<RegisterValue> values;
};

// The registers window's exchanges over an exchanger of its own: one read,
// a poll of the same read at an interval, a write, a raw frame. One runs at
// a time; each is told as it closes.
class RegisterMaster : public QObject {
    Q_OBJECT
public:
    explicit RegisterMaster(Exchanger& exchanger, QObject* parent = nullptr);

    // Each returns false, sending nothing, while another runs.
    bool read(const RegisterRead& read);
    // Reads again every intervalMs from start to start until stop().
    bool startPolling(const RegisterRead& read, int intervalMs);
    bool write(QByteArray request);
    bool sendRaw(QByteArray frame);
    void stop();
    bool busy() const { return m_run.valid() && !m_run.done(); }
    bool polling() const { return m_polling; }

signals:
    void exchanged(const commands::RegisterExchange& exchange);
    void pollingChanged(bool polling);

private:
    core::Task<> runRead(RegisterRead read, int intervalMs);
    core::Task<> runOnce(RegisterOperation operation, QByteArray request);
    bool begin(core::Task<> task);

    Exchanger& m_exchanger;
    core::Task<> m_run;
    bool m_polling = false;
};

} // namespace commands
