// SPDX-License-Identifier: GPL-3.0-or-later
#include "registermaster.h"

#include "core/frames.h"
#include "core/registers.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

namespace commands {

std::optional<QByteArray> writeRequestFor(const RegisterRead& read, int address,
                                          const QString& text) {
    const auto station = static_cast<std::uint8_t>(read.station);
    const auto at = static_cast<std::uint16_t>(address);
    QByteArray request;
    if (read.function == core::Function::ReadCoils) {
        const auto on = coilState(text);
        if (!on)
            return std::nullopt;
        request = core::writeCoilRequest(station, at, *on);
    } else if (read.function == core::Function::ReadHoldingRegisters) {
        const auto words = core::registersOfValue(text, read.type, read.order);
        if (!words)
            return std::nullopt;
        request = words->size() == 1 ? core::writeRegisterRequest(station, at, words->front())
                                     : core::writeRegistersRequest(station, at, *words);
    } else {
        return std::nullopt;
    }
    core::appendCrc(request);
    return request;
}

std::optional<QByteArray> hexBytes(const QString& text) {
    static const QRegularExpression hexPairs(
        QStringLiteral("^\\s*[0-9A-Fa-f]{2}(\\s*[0-9A-Fa-f]{2})*\\s*$"));
    if (!hexPairs.match(text).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

RegisterMaster::RegisterMaster(Exchanger& exchanger, QObject* parent)
    : QObject(parent), m_exchanger(exchanger) {}

bool RegisterMaster::begin(core::Task<> task) {
    if (busy())
        return false;
    m_exchanger.resume();
    m_run = std::move(task);
    m_run.start();
    return true;
}

bool RegisterMaster::read(const RegisterRead& read) {
    return begin(runRead(read, 0));
}

bool RegisterMaster::startPolling(const RegisterRead& read, int intervalMs) {
    if (busy())
        return false;
    m_polling = true;
    emit pollingChanged(true);
    return begin(runRead(read, intervalMs));
}

bool RegisterMaster::write(QByteArray request) {
    return begin(runOnce(RegisterOperation::Write, std::move(request)));
}

bool RegisterMaster::sendRaw(QByteArray frame) {
    return begin(runOnce(RegisterOperation::Raw, std::move(frame)));
}

void RegisterMaster::stop() {
    if (busy())
        m_exchanger.stop();
}

core::Task<> RegisterMaster::runRead(RegisterRead read, int intervalMs) {
    QByteArray request = core::readRequest(static_cast<std::uint8_t>(read.station), read.function,
                                           static_cast<std::uint16_t>(read.start),
                                           static_cast<std::uint16_t>(read.count));
    core::appendCrc(request);
    QElapsedTimer clock;
    for (;;) {
        clock.start();
        RegisterExchange x;
        x.outcome = co_await m_exchanger.exchangeBytes(core::RequestKind::Register, request);
        if (x.outcome.ok())
            x.values =
                readValues(x.outcome.result.request, x.outcome.result.reply, read.type, read.order);
        if (x.outcome.status != ExchangeStatus::Stopped)
            emit exchanged(x);
        // A poll ends at stop() and when the line is away; a reply that
        // failed is shown and the poll goes on.
        if (intervalMs <= 0 || !x.outcome.done())
            break;
        const qint64 rest = intervalMs - clock.elapsed();
        if (!co_await m_exchanger.pause(int(std::max<qint64>(rest, 1))))
            break;
    }
    if (m_polling) {
        m_polling = false;
        // Told from the event loop: this task is still running here.
        QTimer::singleShot(0, this, [this] { emit pollingChanged(false); });
    }
}

core::Task<> RegisterMaster::runOnce(RegisterOperation operation, QByteArray request) {
    RegisterExchange x;
    x.operation = operation;
    x.outcome = co_await m_exchanger.exchangeBytes(core::RequestKind::Register, request);
    if (x.outcome.ok() && operation == RegisterOperation::Raw)
        x.values = readValues(x.outcome.result.request, x.outcome.result.reply,
                              core::ValueType::U16, core::WordOrder::Big);
    if (x.outcome.status != ExchangeStatus::Stopped)
        emit exchanged(x);
}

} // namespace commands
