#pragma once

#include "frames.h"

#include <QByteArrayView>
#include <QString>

namespace core {

// Byte text: two uppercase hexadecimal digits, high half first.
QString FormatHex(std::uint8_t bb);

// Request echo: each of the 8 bytes followed by one blank (24 characters).
QString requestEcho(const Frame& frame);

// Receive dump: one blank before each byte text (3 characters per byte).
QString receiveDump(QByteArrayView block);

} // namespace core
